# Builds the Debian packages from the build tree and checks what a machine
# would get: one package each for the library (named after its SONAME), the
# development files, the tool and the Python package; their control fields
# and the files of each, none in two packages; the shared-library control
# data and the loader trigger; that the unpacked packages build and run a
# host.  As root, dpkg is asked (without changing anything) whether it would
# install them.  scripts/deb.sh installs, upgrades and purges them for real.
include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)

make_scratch(rfsym-deb)

run(_ cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${SCRATCH}/out)
set(_lib librfsym${SOVERSION})
set(_names ${_lib} librfsym-dev)
if(WITH_TOOL)
  list(APPEND _names rfsym)
endif()
if(WITH_PYTHON)
  list(APPEND _names python3-rfsym)
endif()
file(GLOB _debs RELATIVE ${SCRATCH}/out ${SCRATCH}/out/*.deb)
list(LENGTH _debs _n)
list(LENGTH _names _want_n)
if(NOT _n EQUAL _want_n)
  fail("expected the packages ${_names}, found: ${_debs}")
endif()

set(L "\\./usr/${LIBDIR}")
# Package | control fields it must have | files it must hold (regexes).
set(_fields_${_lib} "Section: libs" "Breaks: rfsym \\(<< 1\\.0\\.0\\)"
                    "Replaces: rfsym \\(<< 1\\.0\\.0\\)" "Depends: .*libc6" "Depends: .*libstdc\\+\\+6")
set(_files_${_lib} "${L}/librfsym\\.so\\.${VERSION}\n"
                   "${L}/librfsym\\.so\\.${SOVERSION} -> librfsym\\.so\\.${VERSION}\n")
set(_fields_librfsym-dev "Section: libdevel" "Depends: ${_lib} \\(= ${VERSION}-1\\)"
                         "Replaces: rfsym \\(<< 1\\.0\\.0\\)")
set(_files_librfsym-dev "${L}/librfsym\\.so -> librfsym\\.so\\.${SOVERSION}\n"
                        "\\./usr/include/rfsym\\.h\n" "\\./usr/include/rfsym\\.hpp\n"
                        "${L}/pkgconfig/rfsym\\.pc\n" "${L}/cmake/rfsym/rfsymConfig\\.cmake\n")
set(_fields_rfsym "Depends: ${_lib} \\(>= ${VERSION}-1\\)")
set(_files_rfsym "\\./usr/bin/rfsym\n" "\\./usr/share/bash-completion/completions/rfsym\n")
if(WITH_MAN)
  list(APPEND _files_rfsym "\\./usr/share/man/man1/rfsym\\.1\\.gz\n"
                           "\\./usr/share/man/man1/rfsym-sweep\\.1\\.gz\n")
endif()
set(_fields_python3-rfsym "Section: python" "Depends: .*python3 \\(>= 3\\.[0-9]+~\\)"
                          "Depends: .*python3-numpy" "Replaces: rfsym \\(<< 1\\.0\\.0\\)")
set(_files_python3-rfsym "/rfsym/__init__\\.py\n" "/rfsym/_native\\.[^\n]*\\.so\n")

set(_all_files "")
foreach(_name IN LISTS _names)
  set(_deb ${SCRATCH}/out/${_name}_${VERSION}-1_${ARCH}.deb)
  if(NOT EXISTS ${_deb})
    fail("no package ${_name}_${VERSION}-1_${ARCH}.deb among ${_debs}")
  endif()
  run(_f ${DPKG_DEB} -f ${_deb} Package Version Section Depends Breaks Replaces)
  foreach(_want "Package: ${_name}\n" "Version: ${VERSION}-1\n" ${_fields_${_name}})
    if(NOT _f MATCHES "${_want}")
      fail("${_name}: control lacks '${_want}':\n${_f}")
    endif()
  endforeach()
  # Every package has its copyright and changelog where Debian wants them.
  run(_list ${DPKG_DEB} -c ${_deb})
  foreach(_want ${_files_${_name}} "\\./usr/share/doc/${_name}/copyright\n"
                "\\./usr/share/doc/${_name}/changelog\\.Debian\\.gz\n")
    if(NOT _list MATCHES "${_want}")
      fail("${_name} lacks ${_want}:\n${_list}")
    endif()
  endforeach()
  if(_list MATCHES "/usr/local|${BUILD_DIR}")
    fail("${_name} holds paths of the build machine:\n${_list}")
  endif()
  # Files (not directories) are in one package each.
  string(REGEX MATCHALL "[^\n]* \\./[^\n]*[^/\n]\n" _entries "${_list}")
  foreach(_e IN LISTS _entries)
    string(REGEX REPLACE ".* (\\./[^ \n]*).*" "\\1" _path "${_e}")
    if(_path IN_LIST _all_files)
      fail("${_path} is in two packages (${_name} and another)")
    endif()
    list(APPEND _all_files ${_path})
  endforeach()
  run(_ ${DPKG_DEB} -x ${_deb} ${SCRATCH}/root)
endforeach()

# The library's package: the shlibs line the packages of hosts depend by,
# and the loader cache refreshed through dpkg's trigger.
run(_ ${DPKG_DEB} -e ${SCRATCH}/out/${_lib}_${VERSION}-1_${ARCH}.deb ${SCRATCH}/control)
file(READ ${SCRATCH}/control/shlibs _shlibs)
if(NOT _shlibs MATCHES "^librfsym ${SOVERSION} ${_lib} \\(>= ${VERSION}-1\\)\n?$")
  fail("shlibs reads: ${_shlibs}")
endif()
file(READ ${SCRATCH}/control/triggers _triggers)
if(NOT _triggers MATCHES "activate-noawait ldconfig")
  fail("the library's package does not refresh the loader cache:\n${_triggers}")
endif()

# The unpacked packages: the .pc file names /usr, and with the prefix pointed
# at the unpacked copy a host builds and runs against it.
set(ENV{PKG_CONFIG_LIBDIR} ${SCRATCH}/root/usr/${LIBDIR}/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})
run(_prefix ${PKG_CONFIG} --variable=prefix rfsym)
string(STRIP "${_prefix}" _prefix)
if(NOT _prefix STREQUAL "/usr")
  fail("the packaged rfsym.pc has the prefix ${_prefix}")
endif()
run(_flags ${PKG_CONFIG} --define-variable=prefix=${SCRATCH}/root/usr --cflags --libs rfsym)
separate_arguments(_flags UNIX_COMMAND "${_flags}")
run(_ ${C_COMPILER} -std=c99 ${HOST_FLAG_LIST} ${SCRATCH}/root/usr/share/doc/rfsym/examples/host.c ${_flags} -lm
    -Wl,-rpath,${SCRATCH}/root/usr/${LIBDIR} -o ${SCRATCH}/host)
run(_out env -u LD_LIBRARY_PATH ${SCRATCH}/host ${SCRATCH}/model.sym)

# dpkg itself: the dependencies are met and nothing conflicts.
execute_process(COMMAND id -u OUTPUT_VARIABLE _uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(_uid STREQUAL "0")
  file(GLOB _paths ${SCRATCH}/out/*.deb)
  run(_ dpkg --dry-run -i ${_paths})
else()
  message(STATUS "not root: dpkg --dry-run skipped")
endif()

file(REMOVE_RECURSE ${SCRATCH})
