# The layout check run on a small tree (fixtures/layers) that holds each
# kind of fault once, beside includes that are allowed: the check must fail,
# name every fault, and name none of the allowed files.
# SOURCE_DIR is the project; CHECK is check_layers.cmake.
set(_tree ${SOURCE_DIR}/tests/layout/fixtures/layers)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${_tree} -P ${CHECK}
                RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
string(APPEND _out "${_err}")

set(_faults
    "src/low/up.cpp includes high/x.h: high is a floor above low"
    "src/low/angle.cpp includes high/x.h: high is a floor above low"
    "src/high/sideways.cpp includes side/z.h: side is on the floor of high"
    "src/language/public.h includes rfsym.h: the language room includes only itself"
    "src/high/unknown.cpp includes nowhere/q.h, of no declared room"
    "src/stray/ is no room"
    "pending src/low/gone.cpp>high/x.h is no upward include any more"
    "src/low/calls.cpp reaches the default engine"
    "tests/reaches_interface.cpp: #include \"interface/guard.h\"")
set(_allowed
    src/language/ok.h src/low/down.cpp src/low/aggregate.h src/low/pending.cpp
    src/side/declared.cpp src/high/x.h)

set(_wrong "")
if(_status EQUAL 0)
  string(APPEND _wrong "\n  the check passed a tree with faults")
endif()
foreach(_fault IN LISTS _faults)
  string(FIND "${_out}" "${_fault}" _at)
  if(_at EQUAL -1)
    string(APPEND _wrong "\n  not reported: ${_fault}")
  endif()
endforeach()
foreach(_file IN LISTS _allowed)
  string(FIND "${_out}" "${_file} " _at)
  if(NOT _at EQUAL -1)
    string(APPEND _wrong "\n  reported, though allowed: ${_file}")
  endif()
endforeach()
if(_wrong)
  message(FATAL_ERROR "the layout check is wrong:${_wrong}\noutput:\n${_out}")
endif()
