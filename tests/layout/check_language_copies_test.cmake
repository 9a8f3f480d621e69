# The copy check run on a small tree (fixtures/copies) that holds each kind
# of copy once, beside texts that are no copy: the check must fail, name
# every copy, and name none of the others.
# SOURCE_DIR is the project; CHECK is check_language_copies.cmake.
set(_tree ${SOURCE_DIR}/tests/layout/fixtures/copies)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${_tree} -P ${CHECK}
                RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
string(APPEND _out "${_err}")

set(_copies
    "tools/names.cpp lists built-in names: ABS FREQ SQRT C0"
    "python/rfsym/limits.py:1: kMaxNameLength written out"
    "python/rfsym/limits.py:2: the number of built-ins"
    "examples/host.c:1: kWindowLength written out"
    "examples/host.c:2: kMaxExpressionLength written out"
    "examples/host.c:3: kMessageLength written out"
    "examples/host.c:5: kMaxSets written out"
    "the limit kNewLimit has no words")
set(_no_copies tools/three.cpp tools/clean.cpp tools/codes.cpp examples/host.c:4)

set(_wrong "")
if(_status EQUAL 0)
  string(APPEND _wrong "\n  the check passed a tree with copies")
endif()
foreach(_copy IN LISTS _copies)
  string(FIND "${_out}" "${_copy}" _at)
  if(_at EQUAL -1)
    string(APPEND _wrong "\n  not reported: ${_copy}")
  endif()
endforeach()
foreach(_file IN LISTS _no_copies)
  string(FIND "${_out}" "${_file}" _at)
  if(NOT _at EQUAL -1)
    string(APPEND _wrong "\n  reported, though no copy: ${_file}")
  endif()
endforeach()
if(_wrong)
  message(FATAL_ERROR "the copy check is wrong:${_wrong}\noutput:\n${_out}")
endif()
