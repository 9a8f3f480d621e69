# Fails when a file outside src/interface/ includes an interface/ header, or
# when library code outside src/interface/ and the engine's own files calls
# the default engine: every subsystem works on the engine it is handed.
set(_faults "")
file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp
     ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.c
     ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp
     ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp
     ${SOURCE_DIR}/fuzz/*.h ${SOURCE_DIR}/fuzz/*.cpp
     ${SOURCE_DIR}/python/*.cpp ${SOURCE_DIR}/examples/*.c ${SOURCE_DIR}/examples/*.cpp)
foreach(_f IN LISTS _files)
  if(_f MATCHES "^src/interface/")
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
