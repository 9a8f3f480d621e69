# Compares the built LIBRARY with the recorded ABI (BASELINE, abidw's XML) by
# abidiff.  Passes when nothing recorded was removed or changed: added
# exports are listed and accepted.  Fails on a removed export, a changed
# signature, a structure whose size or fields changed, a renumbered
# enumerator or another SONAME.  Skipped, with a message, where abigail-tools
# is not installed or the library has no debug information.
include(${CMAKE_CURRENT_LIST_DIR}/abi_options.cmake)
find_program(ABIDIFF abidiff)
if(NOT ABIDIFF)
  message(STATUS "skipped: abidiff not found (abigail-tools; scripts/deps.sh installs it)")
  return()
endif()

# The types come from the library's debug information; a build without it
# (Release) leaves only the symbols, which abi.exported_symbols checks.
find_program(READELF readelf)
if(READELF)
  execute_process(COMMAND ${READELF} -S --wide ${LIBRARY} OUTPUT_VARIABLE _sections)
  if(NOT _sections MATCHES "\\.debug_info")
    message(STATUS "skipped: ${LIBRARY} has no debug information to read its types from "
                   "(build with -g, as the default preset does)")
    return()
  endif()
endif()

set(_regenerate "After a compatible change record the new ABI with\n"
                "  cmake --build <build dir> --target abi-baseline\n"
                "and commit tests/abi/rfsym.abi with the change.  An incompatible change needs "
                "a new major version and SONAME first (docs/embedding.md, \"Versions\").")

execute_process(COMMAND ${ABIDIFF}
                        --exported-interfaces-only --no-show-locs
                        ${BASELINE} ${LIBRARY}
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _report ERROR_VARIABLE _err)
# abidiff's status is a bit set: 1 an error, 2 a usage error, 4 a change,
# 8 an incompatible change.
if(NOT _rc MATCHES "^[0-9]+$")
  message(FATAL_ERROR "abidiff did not run (${_rc}): ${_err}")
endif()
math(EXPR _failed "${_rc} & 3")
math(EXPR _incompatible "${_rc} & 8")
if(_failed)
  message(FATAL_ERROR "abidiff failed (${_rc}):\n${_err}\n${_report}")
endif()

# A change (bit 4) is compatible only when every difference is an addition:
# no summary counts a removed or changed function, variable or symbol, and
# the SONAME is the same.
set(_breaks "")
string(REGEX MATCHALL "[A-Za-z ]+changes summary:[^\n]*" _summaries "${_report}")
foreach(_s IN LISTS _summaries)
  if(_s MATCHES "[1-9][0-9]* Removed" OR _s MATCHES "[1-9][0-9]* Changed")
    list(APPEND _breaks "${_s}")
  endif()
endforeach()
if(_report MATCHES "SONAME changed")
  list(APPEND _breaks "the SONAME changed")
endif()
if(_incompatible OR _breaks)
  list(JOIN _breaks "\n  " _list)
  message(FATAL_ERROR "the library's ABI is not compatible with tests/abi/rfsym.abi:\n  ${_list}\n\n"
                      "${_report}\n" ${_regenerate})
endif()
if(_report STREQUAL "")
  message(STATUS "the ABI is the recorded one")
else()
  message(STATUS "compatible additions to the recorded ABI:\n${_report}\n" ${_regenerate})
endif()
