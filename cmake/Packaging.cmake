# What an installation holds, how it is taken off again, and the Debian package made of
# it with `cpack -G DEB`: the program, the manual page and the changelog gzipped as
# Debian wants them, the copyright file, and the library dependencies found by
# dpkg-shlibdeps.
include(GNUInstallDirs)

# `cmake --build BUILD --target uninstall` undoes `cmake --install BUILD`: the folders
# the installation makes are noted before any file goes in (cmake/Uninstall.cmake).
set(zephorin_install_folders ${CMAKE_CURRENT_BINARY_DIR}/install_folders.txt)
set(zephorin_destinations ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DOCDIR})
install(CODE "
  set(ZEPHORIN_UNINSTALL_MODE record)
  set(ZEPHORIN_DESTINATIONS \"${zephorin_destinations}\")
  set(ZEPHORIN_FOLDERS \"${zephorin_install_folders}\")
  include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/Uninstall.cmake\")")
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DZEPHORIN_UNINSTALL_MODE=remove
          -DZEPHORIN_MANIFEST=${CMAKE_CURRENT_BINARY_DIR}/install_manifest.txt
          -DZEPHORIN_FOLDERS=${zephorin_install_folders} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/Uninstall.cmake
  VERBATIM)

install(TARGETS zephorin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(zephorin_maintainer "zephorin maintainers <maintainers@zephorin.invalid>")

# The package version is the project's; the changelog must have an entry for it.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/doc/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^zephorin \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "doc/changelog has no entry for version ${PROJECT_VERSION} at its top")
endif()

find_program(GZIP_PROGRAM gzip REQUIRED)
set(zephorin_gzipped)
foreach(document doc/zephorin.1 doc/changelog)
  get_filename_component(name ${document} NAME)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/doc/${name})
  # -n leaves out the name and time stamp, so the package is the same on every build.
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${document} ${copy}
    COMMAND ${GZIP_PROGRAM} -9nf ${copy}
    DEPENDS ${document}
    VERBATIM)
  list(APPEND zephorin_gzipped ${copy}.gz)
endforeach()
add_custom_target(zephorin_documents ALL DEPENDS ${zephorin_gzipped})

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/zephorin.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES doc/copyright ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT ${zephorin_maintainer})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build's package is for the toolchain's Debian architecture, and its
# dependencies are those of the target's libraries (cmake/PackageDate.cmake).
if(zephorin_debian_architecture)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${zephorin_debian_architecture})
  set(CPACK_ZEPHORIN_DEBIAN_ARCHITECTURE ${zephorin_debian_architecture})
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert a longitude in degrees of arc to hours of time")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "zephorin asks for a longitude in degrees, minutes and seconds of arc on a
text screen and shows it as hours, minutes and seconds of time, at 15
degrees of arc to the hour. Entries are typed and edited with a small line
editor; with standard input and output redirected, the same dialogue runs
over the files.")
include(CPack)
