# Records the ABI of LIBRARY in BASELINE (the `abi-baseline` target): run it
# after a compatible addition, and commit tests/abi/rfsym.abi with it.
include(${CMAKE_CURRENT_LIST_DIR}/abi_options.cmake)
find_program(ABIDW abidw)
if(NOT ABIDW)
  message(FATAL_ERROR "abidw not found: install abigail-tools (scripts/deps.sh)")
endif()
# Without debug information abidw sees the symbols alone and the record
# would lose every type.
find_program(READELF readelf REQUIRED)
execute_process(COMMAND ${READELF} -S --wide ${LIBRARY} OUTPUT_VARIABLE _sections)
if(NOT _sections MATCHES "\\.debug_info")
  message(FATAL_ERROR "${LIBRARY} has no debug information: record the ABI from a build with -g "
                      "(the default preset)")
endif()
execute_process(COMMAND ${ABIDW} ${RFSYM_ABI_WRITE_OPTIONS} --out-file ${BASELINE} ${LIBRARY}
                RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "abidw failed (${_rc}) on ${LIBRARY}:\n${_err}")
endif()
message(STATUS "recorded the ABI of ${LIBRARY} in ${BASELINE}")
