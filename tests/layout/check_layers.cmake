# Holds the includes to the floors that src/layers.cmake declares, and fails
# with every fault it finds:
# - a file of src/ that includes a header of a room above its own, or of
#   another room on its floor that is not declared beside it (the engine
#   aggregate and the pending list excepted, as declared there);
# - a file of the language room that includes anything of the library but
#   its own room, the public header too;
# - a folder of src/ that is no declared room, or an include of one;
# - a pending or aggregate entry that no longer names a file or an include,
#   since it would hide the next fault there;
# - a file outside src/interface/ that includes an interface/ header;
# - library code outside src/interface/ and the engine's own files that
#   calls the default engine: every subsystem works on the engine it is
#   handed.
# SOURCE_DIR is the tree to check.
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/src/layers.cmake)

set(_faults "")
set(_rooms "")
set(_floor 0)
foreach(_line IN LISTS RFSYM_FLOORS)
  separate_arguments(_on_floor UNIX_COMMAND "${_line}")
  foreach(_room IN LISTS _on_floor)
    set(_floor_of_${_room} ${_floor})
    list(APPEND _rooms ${_room})
  endforeach()
  math(EXPR _floor "${_floor} + 1")
endforeach()
list(GET _rooms 0 _bottom)

foreach(_entry IN LISTS RFSYM_AGGREGATE)
  if(NOT EXISTS ${SOURCE_DIR}/${_entry})
    string(APPEND _faults "\n  the aggregate lists ${_entry}, which is not there")
  endif()
endforeach()
set(_pending_seen "")

# The room an include names: its first folder; "" for a header of no room.
function(include_room _include _out)
  set(_room "")
  if(_include MATCHES "^([^/]+)/")
    set(_room ${CMAKE_MATCH_1})
  endif()
  set(${_out} "${_room}" PARENT_SCOPE)
endfunction()

file(GLOB _folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
foreach(_d IN LISTS _folders)
  if(IS_DIRECTORY ${SOURCE_DIR}/src/${_d} AND NOT DEFINED _floor_of_${_d})
    string(APPEND _faults "\n  src/${_d}/ is no room of src/layers.cmake: give it a floor")
  endif()
endforeach()

file(GLOB_RECURSE _library RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(_f IN LISTS _library)
  if(NOT _f MATCHES "^src/([^/]+)/")
    continue()  # a file of src/ itself belongs to no room
  endif()
  set(_room ${CMAKE_MATCH_1})
  if(NOT DEFINED _floor_of_${_room})
    continue()  # reported above
  endif()
  list(FIND RFSYM_AGGREGATE ${_f} _aggregate)
  file(STRINGS ${SOURCE_DIR}/${_f} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" _inc "${_line}")
    include_room("${_inc}" _to)
    # A header in angle brackets is the system's unless it names a room.
    if(_line MATCHES "include[ \t]*<" AND NOT DEFINED _floor_of_${_to})
      continue()
    endif()
    if(_room STREQUAL _bottom)
      if(NOT _to STREQUAL _bottom)
        string(APPEND _faults "\n  ${_f} includes ${_inc}: the ${_bottom} room includes only itself")
      endif()
      continue()
    endif()
    if(_to STREQUAL "" OR _to STREQUAL _room)
      continue()
    endif()
    if(NOT DEFINED _floor_of_${_to})
      string(APPEND _faults "\n  ${_f} includes ${_inc}, of no declared room")
      continue()
    endif()
    if(_floor_of_${_to} LESS _floor_of_${_room})
      continue()
    endif()
    if(_floor_of_${_to} EQUAL _floor_of_${_room} AND "${_room}>${_to}" IN_LIST RFSYM_SIDEWAYS)
      continue()
    endif()
    if(_aggregate GREATER -1)
      continue()
    endif()
    if("${_f}>${_inc}" IN_LIST RFSYM_PENDING_UPWARD)
      list(APPEND _pending_seen "${_f}>${_inc}")
      continue()
    endif()
    if(_floor_of_${_to} EQUAL _floor_of_${_room})
      string(APPEND _faults "\n  ${_f} includes ${_inc}: ${_to} is on the floor of ${_room}, not declared beside it")
    else()
      string(APPEND _faults "\n  ${_f} includes ${_inc}: ${_to} is a floor above ${_room}")
    endif()
  endforeach()
endforeach()
foreach(_entry IN LISTS RFSYM_PENDING_UPWARD)
  if(NOT _entry IN_LIST _pending_seen)
    string(APPEND _faults "\n  pending ${_entry} is no upward include any more: take it off the list")
  endif()
endforeach()

file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp
     ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.c
     ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp
     ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp
     ${SOURCE_DIR}/fuzz/*.h ${SOURCE_DIR}/fuzz/*.cpp
     ${SOURCE_DIR}/python/*.cpp ${SOURCE_DIR}/examples/*.c ${SOURCE_DIR}/examples/*.cpp)
foreach(_f IN LISTS _files)
  if(_f MATCHES "^src/interface/" OR _f MATCHES "^tests/layout/fixtures/")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${_f} _hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]interface/")
  foreach(_h IN LISTS _hits)
    string(APPEND _faults "\n  ${_f}: ${_h}")
  endforeach()
  if(_f MATCHES "^src/" AND NOT _f MATCHES "^src/engine/engine\\.(h|cpp)$")
    file(STRINGS ${SOURCE_DIR}/${_f} _calls REGEX "defaultEngine[ \t]*\\(")
    foreach(_c IN LISTS _calls)
      string(APPEND _faults "\n  ${_f} reaches the default engine: ${_c}")
    endforeach()
  endif()
endforeach()
if(_faults)
  message(FATAL_ERROR "layering broken:${_faults}")
endif()
list(LENGTH _files _n)
message(STATUS "${_n} files, layers point one way")
