# The Debian packages of the tree, made by `cpack -G DEB` (scripts/deb.sh):
#
#   librfsym<major>  the shared library (the runtime component)
#   librfsym-dev     the header, the .so link, the CMake and pkg-config files,
#                    the guides (the development component)
#   rfsym            the tool, its manual pages and bash completion (tool)
#   python3-rfsym    the Python package (python)
#
# The library's package is named after the SONAME, so that a host built for
# another major keeps its own.  The versions of a split before this one
# (one package named rfsym holding everything) are replaced file by file.
set(RFSYM_DEB_CONTACT "rfsym developers <rfsym@example.org>")
set(RFSYM_DEB_REVISION 1)
set(RFSYM_DEB_VERSION ${PROJECT_VERSION}-${RFSYM_DEB_REVISION})
set(RFSYM_DEB_LIBRARY librfsym${RFSYM_SOVERSION})
# The last version that was one package.
set(RFSYM_DEB_SPLIT "rfsym (<< 1.0.0)")

set(CPACK_PACKAGE_NAME rfsym)
set(CPACK_PACKAGE_VENDOR "rfsym developers")
set(CPACK_PACKAGE_CONTACT "${RFSYM_DEB_CONTACT}")
# CPack puts this summary before a package's description unless it is its
# own default text; with the default each package's summary is the first
# line of its description.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
if(TARGET rfsym_tool)
  list(APPEND CPACK_COMPONENTS_ALL tool)
endif()
if(TARGET rfsym_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${RFSYM_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://rfsym.example.org/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends from the binaries themselves (dpkg-shlibdeps).  The library of the
# build tree is this source's own: the packages that link it name its
# package below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
get_target_property(_rfsym_dir rfsym LIBRARY_OUTPUT_DIRECTORY)
if(NOT _rfsym_dir)
  get_target_property(_rfsym_dir rfsym BINARY_DIR)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${_rfsym_dir})

# Each description: its summary line, then paragraphs (CPack indents them
# and marks the empty lines).
set(_summary "symbol and expression engine for RF modelling")
set(_about
    "rfsym keeps named quantities as name=expression definitions, evaluates
them in order and answers questions about expression text; it reads and
writes symbol files and frequency tables.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${RFSYM_DEB_LIBRARY})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${_summary} - shared library
${_about}

This package holds the shared library.")
# The shlibs file: a package linking librfsym.so.1 depends on this one at
# the version it was built against or later.  The loader's cache is
# refreshed by dpkg's ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
file(WRITE ${PROJECT_BINARY_DIR}/debian/runtime/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/runtime/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_BREAKS "${RFSYM_DEB_SPLIT}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_REPLACES "${RFSYM_DEB_SPLIT}")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME librfsym-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "${_summary} - development files
${_about}

This package holds the C header and the header-only C++ interface, the
CMake package (rfsym::rfsym) and the pkg-config file, and the guides.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${RFSYM_DEB_LIBRARY} (= ${RFSYM_DEB_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_BREAKS "${RFSYM_DEB_SPLIT}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_REPLACES "${RFSYM_DEB_SPLIT}")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME rfsym)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION science)
set(CPACK_DEBIAN_TOOL_DESCRIPTION "${_summary} - command-line tool
${_about}

This package holds the rfsym tool: evaluate expressions, inspect, check
and edit symbol files, and sweep them over frequency.")
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${RFSYM_DEB_LIBRARY} (>= ${RFSYM_DEB_VERSION})")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-rfsym)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "${_summary} - Python 3 package
${_about}

This package holds the Python 3 module rfsym, with the library built in.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_BREAKS "${RFSYM_DEB_SPLIT}")
set(CPACK_DEBIAN_PYTHON_PACKAGE_REPLACES "${RFSYM_DEB_SPLIT}")

# The copyright and the changelog of each package, installed only into the
# packages (a component install), not by a plain `cmake --install`.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _license)
string(REGEX REPLACE "^MIT License\n+Copyright[^\n]*\n+" "" _license "${_license}")
string(STRIP "${_license}" _license)
string(REGEX REPLACE "\n\n" "\n.\n" _license "${_license}")
string(REPLACE "\n" "\n " _license "${_license}")
set(RFSYM_DEB_LICENSE " ${_license}")
string(TIMESTAMP RFSYM_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(_deb ${PROJECT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${_deb}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${_deb}/changelog.Debian @ONLY)
find_program(GZIP gzip)
if(GZIP)
  execute_process(COMMAND ${GZIP} -9nf ${_deb}/changelog.Debian)
endif()
foreach(_component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${_component} _c)
  set(_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${_c}_PACKAGE_NAME})
  install(FILES ${_deb}/copyright DESTINATION ${_doc} COMPONENT ${_component} EXCLUDE_FROM_ALL)
  if(GZIP)
    install(FILES ${_deb}/changelog.Debian.gz DESTINATION ${_doc} COMPONENT ${_component}
            EXCLUDE_FROM_ALL)
  endif()
endforeach()

include(CPack)
