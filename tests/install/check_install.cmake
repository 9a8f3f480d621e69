# Installs the build tree into a scratch prefix and builds and runs
# examples/host.c and examples/host.cpp against it twice each: through pkg-config, and, after the prefix
# has been moved elsewhere (the CMake package and the tool must not depend
# on where they were put), through find_package.  Neither build may see
# another rfsym on the machine.
include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)

make_scratch(rfsym-install)
set(PREFIX ${SCRATCH}/prefix)

# The file must exist in the prefix (as a symbolic link when asked).
function(expect_file path)
  if(NOT EXISTS ${PREFIX}/${path})
    fail("not installed: ${path}")
  endif()
  if(ARGV1 STREQUAL "LINK" AND NOT IS_SYMLINK ${PREFIX}/${path})
    fail("not a symbolic link: ${path}")
  endif()
endfunction()

run(_ ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})

# The layout: the SONAME chain, the header, both package descriptions.
expect_file(${LIBDIR}/librfsym.so LINK)
expect_file(${LIBDIR}/librfsym.so.${SOVERSION} LINK)
expect_file(${LIBDIR}/librfsym.so.${VERSION})
expect_file(${INCLUDEDIR}/rfsym.h)
expect_file(${INCLUDEDIR}/rfsym.hpp)
expect_file(${LIBDIR}/cmake/rfsym/rfsymConfig.cmake)
expect_file(${LIBDIR}/cmake/rfsym/rfsymConfigVersion.cmake)
expect_file(${LIBDIR}/cmake/rfsym/rfsymTargets.cmake)
expect_file(${LIBDIR}/pkgconfig/rfsym.pc)
file(READ_SYMLINK ${PREFIX}/${LIBDIR}/librfsym.so _link)
if(NOT _link STREQUAL "librfsym.so.${SOVERSION}")
  fail("librfsym.so points to ${_link}")
endif()
run(_dyn readelf -d ${PREFIX}/${LIBDIR}/librfsym.so.${VERSION})
if(NOT _dyn MATCHES "Library soname: \\[librfsym\\.so\\.${SOVERSION}\\]")
  fail("wrong SONAME:\n${_dyn}")
endif()

# Runs a built host in its own directory; it saves and reads back a file.
function(run_host exe label)
  set(_dir ${SCRATCH}/run-${label})
  file(MAKE_DIRECTORY ${_dir})
  execute_process(COMMAND env -u LD_LIBRARY_PATH ${exe} ${_dir}/model.sym
                  WORKING_DIRECTORY ${_dir} RESULT_VARIABLE _rc
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    fail("host built with ${label} failed (${_rc}):\n${_out}\n${_err}")
  endif()
  file(READ ${_dir}/model.sym _text)
  string(REPLACE "\r\n" "\n" _text "${_text}")
  string(REPLACE "\n" ";" _lines "${_text}")
  list(GET _lines 0 _header)
  if(NOT _header STREQUAL ">  -1  -1  -1  -1  -1" OR NOT "w=lambda0/2*SQRT(2/(er+1))" IN_LIST _lines)
    fail("host built with ${label} saved:\n${_lines}")
  endif()
  message(STATUS "${label}: ${_out}")
endfunction()

# The host links the library of this prefix, found by its loader path.
function(expect_linked_here exe label)
  run(_needed env -u LD_LIBRARY_PATH ldd ${exe})
  if(NOT _needed MATCHES "librfsym\\.so\\.${SOVERSION} => ${PREFIX}/")
    fail("host built with ${label} does not load the installed library:\n${_needed}")
  endif()
endfunction()

# pkg-config: only this prefix's .pc file is visible.
set(ENV{PKG_CONFIG_LIBDIR} ${PREFIX}/${LIBDIR}/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})
run(_mod ${PKG_CONFIG} --modversion rfsym)
string(STRIP "${_mod}" _mod)
if(NOT _mod STREQUAL VERSION)
  fail("pkg-config reports version '${_mod}'")
endif()
run(_flags ${PKG_CONFIG} --cflags --libs rfsym)
separate_arguments(_flags UNIX_COMMAND "${_flags}")
run(_libdir ${PKG_CONFIG} --variable=libdir rfsym)
string(STRIP "${_libdir}" _libdir)
run(_ ${C_COMPILER} -std=c99 -Wall -Wextra -Wpedantic -Werror ${HOST_FLAG_LIST}
    ${SOURCE_DIR}/examples/host.c ${_flags} -lm -Wl,-rpath,${_libdir}
    -o ${SCRATCH}/host-pc)
expect_linked_here(${SCRATCH}/host-pc pkg-config)
run_host(${SCRATCH}/host-pc pkg-config)
run(_ ${CXX_COMPILER} -std=c++17 -Wall -Wextra -Wpedantic -Werror ${HOST_FLAG_LIST}
    ${SOURCE_DIR}/examples/host.cpp ${_flags} -Wl,-rpath,${_libdir}
    -o ${SCRATCH}/host-cpp-pc)
expect_linked_here(${SCRATCH}/host-cpp-pc pkg-config-cpp)
run_host(${SCRATCH}/host-cpp-pc pkg-config-cpp)

# Everything but the .pc file is relative to where it lies.
set(PREFIX ${SCRATCH}/moved)
file(RENAME ${SCRATCH}/prefix ${PREFIX})

# The tool runs from the moved prefix: it finds its library beside it.
if(WITH_TOOL)
  expect_file(${BINDIR}/rfsym)
  run(_v env -u LD_LIBRARY_PATH ${PREFIX}/${BINDIR}/rfsym --version)
  if(NOT _v STREQUAL "rfsym ${VERSION}\n")
    fail("rfsym --version printed: ${_v}")
  endif()

  # man finds the pages beside the tool on PATH: rfsym(1) and a page for each
  # command of its help, with their hand-written sections.
  if(WITH_MAN)
    set(_path "PATH=${PREFIX}/${BINDIR}:$ENV{PATH}")
    run(_help ${PREFIX}/${BINDIR}/rfsym --help)
    string(REGEX REPLACE ".*\nSubcommands:\n" "" _help "${_help}")
    string(REGEX MATCHALL "\n?  ([a-z]+) " _lines "${_help}")
    set(_pages rfsym)
    foreach(_l IN LISTS _lines)
      string(STRIP "${_l}" _l)
      list(APPEND _pages rfsym-${_l})
    endforeach()
    if(NOT "rfsym-sweep" IN_LIST _pages)
      fail("no commands read from rfsym --help: ${_pages}")
    endif()
    foreach(_page IN LISTS _pages)
      run(_where env -u MANPATH ${_path} man -w ${_page})
      if(NOT _where MATCHES "^${PREFIX}/${MANDIR}/man1/${_page}\\.1")
        fail("man -w ${_page} gives ${_where}")
      endif()
    endforeach()
    run(_sweep env -u MANPATH ${_path} MANPAGER=cat MANWIDTH=200 man rfsym-sweep)
    foreach(_want "rfsym sweep \\[OPTIONS\\] FILE" "--symbols" "EXAMPLES" "EXIT STATUS"
                  "SEE ALSO")
      if(NOT _sweep MATCHES "${_want}")
        fail("man rfsym-sweep lacks '${_want}':\n${_sweep}")
      endif()
    endforeach()
  endif()

  # bash completes the commands and the symbols of the file on the line.
  run(_completion bash ${CMAKE_CURRENT_LIST_DIR}/check_completion.sh ${PREFIX})
  message(STATUS "${_completion}")
endif()

# Python reports the library's version as its own.
if(WITH_PYTHON)
  run(_pyv env PYTHONPATH=${PREFIX}/${PYTHON_DIR} /usr/bin/python3 -c
      "import rfsym\nprint(rfsym.__version__, end='')")
  if(NOT _pyv STREQUAL VERSION)
    fail("rfsym.__version__ is '${_pyv}'")
  endif()
endif()

# find_package: the config file of this prefix, and only of this prefix.
run(_ ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/host-cmake -B ${SCRATCH}/build-cmake
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_PREFIX_PATH=${PREFIX}
    -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    "-DCMAKE_C_FLAGS=-Wall -Wextra -Wpedantic -Werror ${HOST_FLAGS}"
    "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Werror ${HOST_FLAGS}")
file(STRINGS ${SCRATCH}/build-cmake/CMakeCache.txt _dir REGEX "^rfsym_DIR:")
if(NOT _dir STREQUAL "rfsym_DIR:PATH=${PREFIX}/${LIBDIR}/cmake/rfsym")
  fail("find_package found ${_dir}")
endif()
run(_ ${CMAKE_COMMAND} --build ${SCRATCH}/build-cmake)
expect_linked_here(${SCRATCH}/build-cmake/host find_package)
run_host(${SCRATCH}/build-cmake/host find_package)
expect_linked_here(${SCRATCH}/build-cmake/host_cpp find_package-cpp)
run_host(${SCRATCH}/build-cmake/host_cpp find_package-cpp)

# An older minor of the same major is accepted, another major refused.
file(WRITE ${SCRATCH}/major/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.16)\nproject(m LANGUAGES NONE)\n"
     "find_package(rfsym ${MAJOR}.0 CONFIG REQUIRED)\n"
     "math(EXPR _next \"${MAJOR} + 1\")\n"
     "find_package(rfsym \${_next} CONFIG QUIET)\n"
     "if(rfsym_FOUND)\n  message(FATAL_ERROR \"accepted major \${_next}\")\nendif()\n")
run(_ ${CMAKE_COMMAND} -S ${SCRATCH}/major -B ${SCRATCH}/major/build -DCMAKE_PREFIX_PATH=${PREFIX})

file(REMOVE_RECURSE ${SCRATCH})
