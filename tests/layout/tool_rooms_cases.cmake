# check_tool_rooms.cmake (CHECKER) run on small trees written under WORK_DIR:
# the clean one passes, and each fault is refused with the file and the
# header it names.
cmake_minimum_required(VERSION 3.25)

# A tree of two rooms, a/ and b/, and main.cpp, each file holding the lines
# given (a list of "path|line"); a/ has an inner header of its own.
function(write_tree dir lines)
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/a/a.h "#pragma once\n#include \"a/inner.h\"\n")
  file(WRITE ${dir}/a/inner.h "#pragma once\n")
  file(WRITE ${dir}/a/a.cpp "#include \"a/a.h\"\n#include \"inner.h\"\n#include <vector>\n")
  file(WRITE ${dir}/b/b.h "#pragma once\n#include \"a/a.h\"\n")
  file(WRITE ${dir}/b/b.cpp "#include \"b/b.h\"\n#include \"rfsym.h\"\n#include \"platform/textfile.h\"\n")
  file(WRITE ${dir}/main.cpp "#include \"a/a.h\"\n#include \"b/b.h\"\n")
  file(WRITE ${dir}/share/page.cmake "# no sources: not a room\n")
  foreach(_entry IN LISTS lines)
    string(REPLACE "|" ";" _pair "${_entry}")
    list(GET _pair 0 _path)
    list(GET _pair 1 _text)
    file(APPEND ${dir}/${_path} "${_text}\n")
  endforeach()
endfunction()

function(run_checker dir result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DTOOL_DIR=${dir} -P ${CHECKER}
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  set(${result} ${_rc} PARENT_SCOPE)
  set(${output} "${_out}${_err}" PARENT_SCOPE)
endfunction()

set(_failures "")

write_tree(${WORK_DIR}/clean "")
run_checker(${WORK_DIR}/clean _rc _out)
if(NOT _rc EQUAL 0)
  string(APPEND _failures "\n  the clean tree was refused:\n${_out}")
elseif(NOT _out MATCHES "2 rooms")
  string(APPEND _failures "\n  the clean tree did not count its two rooms:\n${_out}")
endif()

# name | the line added ("file|text", ";"-separated for several) @ what the refusal must say
set(_cases
  "another room's inner header@b/b.cpp|#include \"a/inner.h\"@b/b.cpp includes a/inner.h: room a/ is reached through a/a.h"
  "the same, written with angles@b/b.cpp|#include <a/inner.h>@b/b.cpp includes a/inner.h"
  "from a header@b/b.h|#include \"a/inner.h\"@b/b.h includes a/inner.h"
  "from main.cpp, in no room@main.cpp|#include \"a/inner.h\"@main.cpp includes a/inner.h"
  "a room's header further down@b/b.cpp|#include \"a/deep/a.h\"@b/b.cpp includes a/deep/a.h"
  "a path that climbs out@b/b.cpp|#include \"../a/inner.h\"@b/b.cpp includes ../a/inner.h: a path that climbs"
  "a header at the top, in no room@top.h|#pragma once,b/b.cpp|#include \"top.h\"@b/b.cpp includes top.h: a header that stands in no room"
  "a room without its header@c/c.cpp|#include \"a/a.h\"@room c/ has no header c/c.h"
  "two rooms that include each other@a/a.cpp|#include \"b/b.h\"@room a/ is included back by the rooms it reaches (b/)"
  "three rooms in a ring@c/c.h|#pragma once,c/c.h|#include \"b/b.h\",a/a.cpp|#include \"c/c.h\"@room a/ is included back by the rooms it reaches (b/)")
foreach(_case IN LISTS _cases)
  string(REPLACE "@" ";" _parts "${_case}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _lines)
  list(GET _parts 2 _expected)
  string(REPLACE "," ";" _lines "${_lines}")
  string(MAKE_C_IDENTIFIER "${_name}" _dir)
  write_tree(${WORK_DIR}/${_dir} "${_lines}")
  run_checker(${WORK_DIR}/${_dir} _rc _out)
  string(FIND "${_out}" "${_expected}" _at)
  if(_rc EQUAL 0)
    string(APPEND _failures "\n  ${_name}: passed, should be refused")
  elseif(_at EQUAL -1)
    string(APPEND _failures "\n  ${_name}: refused without \"${_expected}\":\n${_out}")
  endif()
endforeach()

if(_failures)
  message(FATAL_ERROR "the room check misjudged:${_failures}")
endif()
