# The tool's rooms are reached through their headers.  Every directory of
# the tool (TOOL_DIR, tools/rfsym/ unless given) that holds sources is a
# room, and its header is <room>/<room>.h.  Fails when
#  - a room has no such header;
#  - a file of one room (or main.cpp, which is in none) includes any other
#    header of another room: that header is the other room's own business;
#  - an include climbs out with "..", or names a header that stands in no
#    room;
#  - rooms reach each other: a room that includes another's header, directly
#    or through further rooms, is never included back.
# A room's files include each other freely.  Headers from outside the tool
# (rfsym.h, the library's platform/ and rfdata/) are not the tool's rooms and
# are left to the library's layout check.
cmake_minimum_required(VERSION 3.25)
if(NOT TOOL_DIR)
  set(TOOL_DIR ${SOURCE_DIR}/tools/rfsym)
endif()
if(NOT IS_DIRECTORY "${TOOL_DIR}")
  message(FATAL_ERROR "no tool directory at ${TOOL_DIR}")
endif()

set(_faults "")
set(_rooms "")
file(GLOB _entries RELATIVE ${TOOL_DIR} ${TOOL_DIR}/*)
list(SORT _entries)
foreach(_e IN LISTS _entries)
  if(NOT IS_DIRECTORY ${TOOL_DIR}/${_e})
    continue()
  endif()
  file(GLOB_RECURSE _sources ${TOOL_DIR}/${_e}/*.h ${TOOL_DIR}/${_e}/*.cpp)
  if(NOT _sources)
    continue()  # data, pages and scripts: no room
  endif()
  list(APPEND _rooms ${_e})
  if(NOT EXISTS ${TOOL_DIR}/${_e}/${_e}.h)
    string(APPEND _faults "\n  room ${_e}/ has no header ${_e}/${_e}.h")
  endif()
endforeach()

file(GLOB_RECURSE _files RELATIVE ${TOOL_DIR} ${TOOL_DIR}/*.h ${TOOL_DIR}/*.cpp)
list(SORT _files)
foreach(_f IN LISTS _files)
  set(_own "")
  if(_f MATCHES "^([^/]+)/")
    set(_own ${CMAKE_MATCH_1})
  endif()
  get_filename_component(_dir ${_f} DIRECTORY)
  file(STRINGS ${TOOL_DIR}/${_f} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" _target "${_line}")
    if(_target MATCHES "(^|/)\\.\\.?/")
      string(APPEND _faults "\n  ${_f} includes ${_target}: a path that climbs around the rooms")
    elseif(_target MATCHES "^([^/]+)/")
      set(_room ${CMAKE_MATCH_1})
      if(NOT _room IN_LIST _rooms OR _room STREQUAL _own)
        continue()
      endif()
      if(NOT _own STREQUAL "")
        list(APPEND _uses_${_own} ${_room})
      endif()
      if(NOT _target STREQUAL "${_room}/${_room}.h")
        string(APPEND _faults
               "\n  ${_f} includes ${_target}: room ${_room}/ is reached through ${_room}/${_room}.h")
      endif()
    elseif(_own STREQUAL "" OR NOT EXISTS ${TOOL_DIR}/${_dir}/${_target})
      # Not beside the file in its room: found at the top of the tool, if at all.
      if(EXISTS ${TOOL_DIR}/${_target})
        string(APPEND _faults "\n  ${_f} includes ${_target}: a header that stands in no room")
      endif()
    endif()
  endforeach()
endforeach()

# The rooms each room reaches, followed until nothing more is added.
foreach(_r IN LISTS _rooms)
  set(_reach ${_uses_${_r}})
  list(REMOVE_DUPLICATES _reach)
  set(_size -1)
  list(LENGTH _reach _now)
  while(NOT _now EQUAL _size)
    set(_size ${_now})
    foreach(_x IN LISTS _reach)
      list(APPEND _reach ${_uses_${_x}})
    endforeach()
    list(REMOVE_DUPLICATES _reach)
    list(LENGTH _reach _now)
  endwhile()
  if(_r IN_LIST _reach)
    set(_back "")
    foreach(_x IN LISTS _reach)
      if(NOT _x STREQUAL _r AND _r IN_LIST _uses_${_x})
        list(APPEND _back ${_x}/)
      endif()
    endforeach()
    list(JOIN _back ", " _back)
    string(APPEND _faults "\n  room ${_r}/ is included back by the rooms it reaches (${_back})")
  endif()
endforeach()

if(_faults)
  message(FATAL_ERROR "the tool's rooms are entered past their headers:${_faults}")
endif()
list(LENGTH _rooms _n)
message(STATUS "${_n} rooms, each reached through its header")
