# Builds the Debian package from the build tree and checks what a machine
# would get: the control fields, the files and links, the shared-library
# control data, and that the unpacked tree builds and runs a host.  As root,
# dpkg is asked (without changing anything) whether it would install it.
include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)

make_scratch(rfsym-deb)

run(_ cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${SCRATCH}/out)
file(GLOB _debs ${SCRATCH}/out/*.deb)
list(LENGTH _debs _n)
if(NOT _n EQUAL 1)
  fail("expected one package, found: ${_debs}")
endif()
get_filename_component(_name ${_debs} NAME)
if(NOT _name MATCHES "^rfsym_${VERSION}-1_[a-z0-9]+\\.deb$")
  fail("package file named ${_name}")
endif()

# Control fields: the name and version, and the libraries it needs.
run(_fields ${DPKG_DEB} -f ${_debs} Package Version Depends)
foreach(_want "Package: rfsym" "Version: ${VERSION}-1" "Depends: .*libc6" "Depends: .*libstdc\\+\\+6")
  if(NOT _fields MATCHES "${_want}")
    fail("control lacks '${_want}':\n${_fields}")
  endif()
endforeach()

# Files: the SONAME chain, header, package descriptions, tool; nothing from
# the build machine's paths.
run(_list ${DPKG_DEB} -c ${_debs})
set(_lib "\\./usr/${LIBDIR}")
set(_wanted "${_lib}/librfsym\\.so\\.${VERSION}\n"
            "${_lib}/librfsym\\.so\\.${SOVERSION} -> librfsym\\.so\\.${VERSION}\n"
            "${_lib}/librfsym\\.so -> librfsym\\.so\\.${SOVERSION}\n"
            "\\./usr/include/rfsym\\.h\n"
            "${_lib}/pkgconfig/rfsym\\.pc\n"
            "${_lib}/cmake/rfsym/rfsymConfig\\.cmake\n"
            "\\./usr/share/doc/rfsym/LICENSE\n")
if(WITH_TOOL)
  list(APPEND _wanted "\\./usr/bin/rfsym\n")
endif()
foreach(_want IN LISTS _wanted)
  if(NOT _list MATCHES "${_want}")
    fail("package lacks ${_want}:\n${_list}")
  endif()
endforeach()
if(_list MATCHES "/usr/local|${BUILD_DIR}")
  fail("package holds paths of the build machine:\n${_list}")
endif()

# Shared-library control data and the loader cache refresh.
run(_ ${DPKG_DEB} -e ${_debs} ${SCRATCH}/control)
file(READ ${SCRATCH}/control/shlibs _shlibs)
if(NOT _shlibs MATCHES "librfsym ${SOVERSION} rfsym \\(>= ${VERSION}-1\\)")
  fail("shlibs reads: ${_shlibs}")
endif()
file(READ ${SCRATCH}/control/postinst _postinst)
if(NOT _postinst MATCHES "ldconfig")
  fail("postinst does not refresh the loader cache:\n${_postinst}")
endif()

# The unpacked tree: its .pc file names /usr, and with the prefix pointed
# at the unpacked copy a host builds and runs against it.
run(_ ${DPKG_DEB} -x ${_debs} ${SCRATCH}/root)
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
  run(_ dpkg --dry-run -i ${_debs})
else()
  message(STATUS "not root: dpkg --dry-run skipped")
endif()

file(REMOVE_RECURSE ${SCRATCH})
