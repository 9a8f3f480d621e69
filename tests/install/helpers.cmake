# Helpers of the install checks: a scratch directory that is removed on
# every way out, and commands that must succeed.
cmake_minimum_required(VERSION 3.25)
separate_arguments(HOST_FLAG_LIST UNIX_COMMAND "${HOST_FLAGS}")

# The scratch directory of this run: SCRATCH, fresh and private.
macro(make_scratch template)
  execute_process(COMMAND mktemp -d /tmp/${template}.XXXXXX
                  OUTPUT_VARIABLE SCRATCH OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT SCRATCH OR NOT IS_DIRECTORY "${SCRATCH}")
    message(FATAL_ERROR "no scratch directory could be made under /tmp")
  endif()
endmacro()

# Ends the test with a message, leaving nothing behind.
function(fail)
  file(REMOVE_RECURSE ${SCRATCH})
  string(JOIN "" _msg ${ARGN})
  message(FATAL_ERROR "${_msg}")
endfunction()

# Runs a command that must succeed; its output goes to the variable out.
function(run out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _rc
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    list(JOIN ARGN " " _cmd)
    fail("command failed (${_rc}): ${_cmd}\n${_out}\n${_err}")
  endif()
  set(${out} "${_out}" PARENT_SCOPE)
endfunction()
