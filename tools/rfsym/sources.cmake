# The tool's pieces, main() apart: the one list that the tool, its tests and
# the fuzz build compile.
set(RFSYM_TOOL_CORE_SOURCES
  check.cpp check_run.cpp cmd_corners.cpp cmd_deps.cpp cmd_edit.cpp cmd_eval.cpp cmd_repl.cpp cmd_sens.cpp cmd_show.cpp
  cmd_solve.cpp cmd_sweep.cpp cmd_table.cpp cmd_waveguide.cpp common.cpp edit.cpp explain.cpp files.cpp messages.cpp plot.cpp
  png.cpp scratch.cpp session.cpp
  symfile.cpp text.cpp)
