# The language's facts live in src/language/ only: fails where the library,
# the public C++ header, the tool, the Python package, the fuzzers, the
# benchmarks or the examples keep a copy of one.  A copy shows as
# - a list of built-in names: four or more of them as quoted strings
#   ("ABS", "ABS(", "FREQ()") in one file;
# - the number of built-ins beside the word built-in;
# - a limit's number, or one more (a buffer for a text and its end), beside
#   the words that name the limit; the three long ones (names, expressions,
#   the window) themselves anywhere.
# The public header's macros are checked against the room at compile time,
# and tests pin the numbers on purpose; neither is looked at here.
# SOURCE_DIR is the tree to check.
cmake_minimum_required(VERSION 3.25)

set(_room ${SOURCE_DIR}/src/language)

# The built-ins: the rows of the language's table.
file(STRINGS ${_room}/builtins.h _rows REGEX "^[ \t]*{\"[A-Z][A-Z0-9_]*\", ")
set(_builtins "")
foreach(_row IN LISTS _rows)
  string(REGEX MATCH "{\"([A-Z][A-Z0-9_]*)\"" _m "${_row}")
  list(APPEND _builtins ${CMAKE_MATCH_1})
endforeach()
list(LENGTH _builtins _builtin_count)
if(_builtin_count LESS 10)
  message(FATAL_ERROR "read only ${_builtin_count} built-ins from ${_room}/builtins.h")
endif()

# The limits, with the words a line that copies one would hold.  A limit
# without words here fails the check, so that a new one is looked for too.
set(_words_kMaxNameLength "[Nn]ame")
set(_words_kMaxExpressionLength "[Ee]xpression")
set(_words_kWindowLength "[Ww]indow|[Pp]arser")
set(_words_kMaxSets "(^|[^A-Za-z])[Ss]ets?([^a-z]|$)|Sets?([^a-z]|$)|[Ss]lots?")
set(_words_kMessageLength "[Mm]essage")
set(_words_kMaxExtraArguments "[Aa]rguments?")
set(_words_kUnitCount "[Uu]nits?([^a-z]|$)")
set(_words_kMaxCallbackDepth "[Dd]epth")
set(_long_limits kMaxNameLength kMaxExpressionLength kWindowLength)

set(_faults "")
file(STRINGS ${_room}/limits.h _limit_lines
     REGEX "^inline constexpr [a-z:_ ]+ k[A-Za-z]+ = [0-9]+;")
set(_limits "")
foreach(_line IN LISTS _limit_lines)
  string(REGEX MATCH "(k[A-Za-z]+) = ([0-9]+);" _m "${_line}")
  set(_limit ${CMAKE_MATCH_1})
  set(_value_${_limit} ${CMAKE_MATCH_2})
  list(APPEND _limits ${_limit})
  if(NOT DEFINED _words_${_limit})
    string(APPEND _faults "\n  the limit ${_limit} has no words in ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()
list(LENGTH _limits _limit_count)
if(_limit_count LESS 5)
  message(FATAL_ERROR "read only ${_limit_count} limits from ${_room}/limits.h")
endif()

# A whole number: no digit, letter, point or underscore on either side.
function(number_pattern _value _out)
  set(${_out} "(^|[^0-9A-Za-z_.])${_value}([^0-9A-Za-z_.]|$)" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp
     ${SOURCE_DIR}/include/*.hpp
     ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp
     ${SOURCE_DIR}/python/rfsym/*.py ${SOURCE_DIR}/python/rfsym/*.pyi
     ${SOURCE_DIR}/python/src/*.cpp ${SOURCE_DIR}/python/bench/*.cpp
     ${SOURCE_DIR}/fuzz/*.h ${SOURCE_DIR}/fuzz/*.cpp ${SOURCE_DIR}/fuzz/*.dict
     ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp
     ${SOURCE_DIR}/examples/*.c ${SOURCE_DIR}/examples/*.cpp ${SOURCE_DIR}/examples/*.h
     ${SOURCE_DIR}/examples/*.py)
list(FILTER _files EXCLUDE REGEX "^src/language/")


foreach(_f IN LISTS _files)
  file(READ ${SOURCE_DIR}/${_f} _text)
  set(_named "")
  foreach(_b IN LISTS _builtins)
    if(_text MATCHES "[\"']${_b}(\\(\\)?)?[\"']")
      list(APPEND _named ${_b})
    endif()
  endforeach()
  list(LENGTH _named _n)
  if(_n GREATER 3)
    list(JOIN _named " " _which)
    string(APPEND _faults "\n  ${_f} lists built-in names: ${_which}")
  endif()

  # One list element per line: the list's own marks are taken out first.
  string(REPLACE ";" "<semicolon>" _lines "${_text}")
  string(REPLACE "[" "<" _lines "${_lines}")
  string(REPLACE "]" ">" _lines "${_lines}")
  string(REPLACE "\\" "/" _lines "${_lines}")
  string(REPLACE "\n" ";" _lines "${_lines}")
  set(_number 0)
  foreach(_line IN LISTS _lines)
    math(EXPR _number "${_number} + 1")
    number_pattern(${_builtin_count} _count_pattern)
    # A result code that happens to share the number is no count: "code 37",
    # a row {37, ...} of the code table, kName = 37 of its enumeration.
    if(_line MATCHES "${_count_pattern}" AND _line MATCHES "[Bb]uilt-?[Ii]ns?"
       AND NOT _line MATCHES "([Cc]ode |[{]|= )${_builtin_count}[,)]")
      string(APPEND _faults "\n  ${_f}:${_number}: the number of built-ins: ${_line}")
    endif()
    foreach(_limit IN LISTS _limits)
      number_pattern(${_value_${_limit}} _exact)
      math(EXPR _next "${_value_${_limit}} + 1")
      number_pattern(${_next} _buffer)
      set(_copy FALSE)
      if(_line MATCHES "${_exact}" AND _limit IN_LIST _long_limits)
        set(_copy TRUE)
      elseif(_line MATCHES "${_exact}|${_buffer}" AND _line MATCHES "${_words_${_limit}}")
        set(_copy TRUE)
      endif()
      if(_copy)
        string(APPEND _faults "\n  ${_f}:${_number}: ${_limit} written out: ${_line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_faults)
  message(FATAL_ERROR "a copy of the language's facts outside src/language/:${_faults}")
endif()
list(LENGTH _files _n)
message(STATUS "${_n} files, ${_builtin_count} built-ins and ${_limit_count} limits in one room")
