# Records the ABI of LIBRARY in BASELINE (the `abi-baseline` target): run it
# after a compatible addition, and commit tests/abi/rfsym.abi with it.
include(${CMAKE_CURRENT_LIST_DIR}/abi_options.cmake)
find_program(ABIDW abidw)
if(NOT ABIDW)
  message(FATAL_ERROR "abidw not found: install abigail-tools (scripts/deps.sh)")
endif()
execute_process(COMMAND ${ABIDW} ${RFSYM_ABI_WRITE_OPTIONS} --out-file ${BASELINE} ${LIBRARY}
                RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "abidw failed (${_rc}) on ${LIBRARY}:\n${_err}")
endif()
message(STATUS "recorded the ABI of ${LIBRARY} in ${BASELINE}")
