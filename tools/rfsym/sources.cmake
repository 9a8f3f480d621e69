# The tool's pieces, main() apart: the one list that the tool, its tests and
# the fuzz build compile.  Paths are relative to tools/rfsym/, one room a line.
set(RFSYM_TOOL_CORE_SOURCES
  text/text.cpp
  messages/messages.cpp
  session/session.cpp
  io/files.cpp io/scratch.cpp
  symfile/symfile.cpp
  explain/explain.cpp
  names/builtins.cpp names/definition.cpp
  check/check.cpp check/check_run.cpp check/model.cpp check/model_run.cpp check/tables.cpp
  plot/plot.cpp plot/png.cpp
  commands/cmd_deps.cpp commands/cmd_edit.cpp commands/cmd_eval.cpp commands/cmd_repl.cpp
  commands/cmd_show.cpp commands/cmd_sweep.cpp commands/cmd_waveguide.cpp commands/common.cpp
  commands/edit.cpp commands/cmd_corners.cpp commands/cmd_sens.cpp commands/cmd_solve.cpp commands/cmd_table.cpp
  commands/cmd_yield.cpp)
