# Checks, and names every gap it finds:
# - each export (the list the build makes for the linker script) has its own
#   comment block "name -- ..." in include/rfsym.h and is named in
#   docs/embedding.md; an engine twin rfsym_<name> is covered by <name>;
# - each built-in of the language's table (src/language/builtins.h) has its
#   row in the built-in table of docs/language.md;
# - each code of src/engine/codes.h has its row in docs/codes.md, and each
#   message of src/engine/codes.cpp stands there exactly as the library
#   gives it.
cmake_minimum_required(VERSION 3.25)

set(_gaps "")
macro(gap text)
  string(APPEND _gaps "\n  ${text}")
endmacro()

file(READ ${SOURCE_DIR}/include/rfsym.h _header)
file(READ ${SOURCE_DIR}/docs/embedding.md _embedding)
file(READ ${SOURCE_DIR}/docs/language.md _language)
file(READ ${SOURCE_DIR}/docs/codes.md _codes)

# The exports, as the build lists them for the linker script.
file(STRINGS ${EXPORTS} _exports)
list(LENGTH _exports _n_exports)
if(_n_exports LESS 1)
  gap("no RFSYM_API declaration found in rfsym.h")
endif()
foreach(_name IN LISTS _exports)
  # An engine twin is described by its plain export and the Engines section.
  if(_name MATCHES "^rfsym_(.+)$" AND CMAKE_MATCH_1 IN_LIST _exports)
    continue()
  endif()
  string(FIND "${_header}" "/* ${_name} -- " _at)
  if(_at LESS 0)
    gap("rfsym.h: ${_name} has no comment block \"/* ${_name} -- ...\"")
  endif()
  string(FIND "${_embedding}" "`${_name}`" _at)
  if(_at LESS 0)
    gap("docs/embedding.md does not name `${_name}`")
  endif()
endforeach()

# The built-ins, as the rows of the language's table name them.
file(STRINGS ${SOURCE_DIR}/src/language/builtins.h _rows REGEX "^[ \t]*{\"[A-Z][A-Z0-9_]*\", ")
set(_builtins "")
foreach(_row IN LISTS _rows)
  string(REGEX MATCH "{\"([A-Z][A-Z0-9_]*)\"" _m "${_row}")
  list(APPEND _builtins ${CMAKE_MATCH_1})
endforeach()
list(LENGTH _builtins _n_read)
if(_n_read LESS 10)
  gap("read only ${_n_read} built-ins from src/language/builtins.h")
endif()
foreach(_name IN LISTS _builtins)
  string(FIND "${_language}" "\n| `${_name}` |" _at)
  if(_at LESS 0)
    gap("docs/language.md has no built-in row for ${_name}")
  endif()
endforeach()

# Every numbered code of the enum, and every message with its code.
file(STRINGS ${SOURCE_DIR}/src/engine/codes.h _enum REGEX "^ +k[A-Za-z]+ = [0-9]+,")
set(_numbers "")
foreach(_line IN LISTS _enum)
  string(REGEX MATCH "= ([0-9]+)," _m "${_line}")
  if(NOT CMAKE_MATCH_1 STREQUAL "100")  # the base of the table-lookup codes
    list(APPEND _numbers ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES _numbers)
foreach(_code IN LISTS _numbers)
  if(NOT _codes MATCHES "\n\\| ${_code} \\|")
    gap("docs/codes.md has no row for code ${_code}")
  endif()
endforeach()
file(STRINGS ${SOURCE_DIR}/src/engine/codes.cpp _messages REGEX "^ +\\{[0-9]+, \".*\"\\},")
foreach(_line IN LISTS _messages)
  string(REGEX MATCH "\\{([0-9]+), \"(.*)\"\\}," _m "${_line}")
  set(_code ${CMAKE_MATCH_1})
  set(_text "${CMAKE_MATCH_2}")
  if("${_text}" STREQUAL "")
    continue()
  endif()
  string(FIND "${_codes}" "\n| ${_code} | \"${_text}\"" _at)
  if(_at LESS 0)
    gap("docs/codes.md does not give code ${_code} the message \"${_text}\"")
  endif()
endforeach()

if(_gaps)
  message(FATAL_ERROR "the documentation is incomplete:${_gaps}")
endif()
list(LENGTH _builtins _n_builtins)
list(LENGTH _numbers _n_codes)
message(STATUS "${_n_exports} exports, ${_n_builtins} built-ins and ${_n_codes} codes documented")
