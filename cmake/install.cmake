# Installation and packaging: the library with its SONAME links, the public
# headers (C, and the header-only C++ interface over it), the command-line tool, a relocatable CMake package (rfsym::rfsym)
# and a pkg-config file, plus the Debian packages through CPack.
include(CMakePackageConfigHelpers)

set(RFSYM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/rfsym)
set(RFSYM_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The runtime part is the versioned library; the SONAME-less link, the
# header and the package files are only for building hosts.
install(TARGETS rfsym EXPORT rfsymTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
                COMPONENT runtime NAMELINK_COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/rfsym.h ${PROJECT_SOURCE_DIR}/include/rfsym.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

# The tool finds the library beside its own prefix wherever the tree is
# unpacked; in a system directory the loader finds it anyway.
if(TARGET rfsym_tool)
  file(RELATIVE_PATH _lib_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  if(NOT CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_C_IMPLICIT_LINK_DIRECTORIES)
    set_target_properties(rfsym_tool PROPERTIES INSTALL_RPATH "$ORIGIN/${_lib_from_bin}")
  endif()
  install(TARGETS rfsym_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
endif()

# find_package(rfsym CONFIG) gives rfsym::rfsym, the same name as the ALIAS
# that add_subdirectory users see.
install(EXPORT rfsymTargets NAMESPACE rfsym:: FILE rfsymTargets.cmake
        DESTINATION ${RFSYM_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/rfsymConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/rfsymConfig.cmake
                              INSTALL_DESTINATION ${RFSYM_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/rfsymConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/rfsymConfig.cmake
              ${PROJECT_BINARY_DIR}/rfsymConfigVersion.cmake
        DESTINATION ${RFSYM_CMAKE_DIR} COMPONENT development)

# The .pc file names the prefix the tree is installed under, so it is
# written at install time: `cmake --install --prefix P` gives P, a package
# staged under DESTDIR gives the prefix it installs to.
function(rfsym_pc_dir var dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
  else()
    set(${var} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
set(RFSYM_PC_PREFIX "@RFSYM_PC_PREFIX@")  # filled in by the install step
rfsym_pc_dir(RFSYM_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
rfsym_pc_dir(RFSYM_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/rfsym.pc.in ${PROJECT_BINARY_DIR}/rfsym.pc.in @ONLY)
if(IS_ABSOLUTE "${RFSYM_PKGCONFIG_DIR}")
  set(_pc_dir "${RFSYM_PKGCONFIG_DIR}")
else()
  set(_pc_dir "\${CMAKE_INSTALL_PREFIX}/${RFSYM_PKGCONFIG_DIR}")
endif()
install(CODE "
  set(RFSYM_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(_pc \"\$ENV{DESTDIR}${_pc_dir}/rfsym.pc\")
  message(STATUS \"Installing: \${_pc}\")
  configure_file(\"${PROJECT_BINARY_DIR}/rfsym.pc.in\" \"\${_pc}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_pc}\")
" COMPONENT development)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/docs/embedding.md ${PROJECT_SOURCE_DIR}/docs/language.md
              ${PROJECT_SOURCE_DIR}/docs/codes.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/examples/host.c ${PROJECT_SOURCE_DIR}/examples/host.cpp
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        COMPONENT development)

# ---- Debian packages: `cpack -G DEB` in the build tree --------------------
# Split as Debian splits a library: librfsym<SONAME> holds the library alone
# (so that hosts built for different majors install side by side),
# librfsym-dev what building a host needs, rfsym the tool with its manual
# pages and completion, python3-rfsym the Python package.  Each package
# carries its copyright and a Debian changelog in /usr/share/doc/<package>.
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
