# Compares the exports with the list kept in the tests (EXPECTED, one name a
# line, "#" lines are comments): `nm -D --defined-only` of LIBRARY and the
# RFSYM_API declarations of HEADER must each be exactly that list, so that a
# name added to or dropped from either one fails here.
find_program(NM nm REQUIRED)

file(STRINGS ${EXPECTED} _expected REGEX "^[A-Za-z_]")
list(SORT _expected)

function(compare what actual)
  list(SORT actual)
  if(NOT actual STREQUAL _expected)
    set(_extra ${actual})
    list(REMOVE_ITEM _extra ${_expected})
    set(_missing ${_expected})
    list(REMOVE_ITEM _missing ${actual})
    message(FATAL_ERROR "${what} differ from tests/abi/exports.txt\n"
                        "  not in the list: ${_extra}\n  missing: ${_missing}")
  endif()
endfunction()

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE _out RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" _lines "${_out}")
set(_actual "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ @]+)")
    set(_sym "${CMAKE_MATCH_1}")
    if(NOT _sym STREQUAL "RFSYM_1")
      list(APPEND _actual "${_sym}")
    endif()
  endif()
endforeach()
compare("exported symbols" "${_actual}")

file(STRINGS ${HEADER} _api_lines REGEX "^RFSYM_API ")
set(_declared "")
foreach(_line IN LISTS _api_lines)
  string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*)\\(" _m "${_line}")
  list(APPEND _declared "${CMAKE_MATCH_1}")
endforeach()
compare("declarations of rfsym.h" "${_declared}")

list(LENGTH _actual _n)
message(STATUS "${_n} exports, as the list and the header say")
