# SPDX-License-Identifier: GPL-3.0-or-later
# Installation and the Debian package. One build tree gives two layouts:
#
# - `make install` (cmake --install) installs the component "plain" under the
#   prefix (default /usr/local): bin/corvane, share/man/man6/corvane.6,
#   share/doc/corvane/{README.md,LICENSE}, and the XBoard plugin file
#   share/games/plugins/xboard/corvane.eng (XBoard looks for plugin files under
#   /usr/local/share/games/plugins as well as under /usr/share/games/plugins).
#   The engine goes to bin rather than games: bin is on every user's PATH
#   (root's too, and on every distribution), which `xboard -fcp corvane` and the
#   plugin file's bare command name rely on.
# - `make package` (CPack) builds a .deb from the component "deb" alone, which a
#   plain install skips, laid out as Debian's engine packages are, under /usr:
#   games/corvane, share/man/man6/corvane.6.gz, share/doc/corvane/{README.md,
#   copyright} and share/games/plugins/xboard/corvane.eng.
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual page as installed: the source with the version in the title line.
set(corvane_manual_source ${PROJECT_SOURCE_DIR}/doc/corvane.6)
set(corvane_manual ${PROJECT_BINARY_DIR}/doc/corvane.6)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${corvane_manual_source})
file(READ ${corvane_manual_source} corvane_manual_text)
string(REGEX REPLACE "(\n\\.TH [^\n]*)\"Corvane\"" "\\1\"Corvane ${CORVANE_VERSION_TEXT}\""
       corvane_stamped_text "${corvane_manual_text}")
if(corvane_stamped_text STREQUAL corvane_manual_text)
  message(FATAL_ERROR "doc/corvane.6: no .TH line with the source field \"Corvane\" to put the version in")
endif()
file(CONFIGURE OUTPUT ${corvane_manual} CONTENT "${corvane_stamped_text}" @ONLY)

# Debian compresses manual pages; -n keeps the name and time out of the file, so
# the package's bytes depend on the sources only.
add_custom_command(OUTPUT ${corvane_manual}.gz
  COMMAND sh -c "gzip -9n < corvane.6 > corvane.6.gz"
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/doc
  DEPENDS ${corvane_manual}
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(corvane_manual ALL DEPENDS ${corvane_manual}.gz)

# `make install`
install(TARGETS corvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT plain)
install(FILES ${corvane_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT plain)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT plain)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/corvane.eng
        DESTINATION ${CMAKE_INSTALL_DATADIR}/games/plugins/xboard COMPONENT plain)

# Removes what install_manifest.txt lists (the last `make install`).
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -P ${PROJECT_SOURCE_DIR}/packaging/uninstall.cmake
  COMMENT "Removing the installed files")

# The Debian package
install(TARGETS corvane RUNTIME DESTINATION games COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${corvane_manual}.gz DESTINATION share/man/man6 COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION share/doc/corvane COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/corvane.eng
        DESTINATION share/games/plugins/xboard COMPONENT deb EXCLUDE_FROM_ALL)

# A package of a sanitized or fuzzing build would be of no use to anyone.
if(CORVANE_SANITIZE OR CORVANE_TSAN OR CORVANE_FUZZ)
  return()
endif()
if(CORVANE_NATIVE OR NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  message(STATUS "Note: a package built from this tree (${CMAKE_BUILD_TYPE}, CORVANE_NATIVE=${CORVANE_NATIVE}) "
                 "is not the portable Release build that `make package` makes in build/")
endif()

set(CORVANE_PACKAGE_MAINTAINER "The Corvane developers <corvane@invalid>"
    CACHE STRING "Maintainer field of the Debian package: Name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "the Corvane developers")
set(CPACK_PACKAGE_VERSION ${CORVANE_DEBIAN_VERSION})
set(CPACK_PACKAGE_CONTACT ${CORVANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Corvane is a chess engine for the XBoard engine protocol, version 2:"
  "XBoard or another interface starts it and shows the board. It searches"
  "with iterative-deepening alpha-beta over rotated bitboards, ponders,"
  "analyses, plays from an opening book built from PGN games and runs EPD"
  "test suites. XBoard started with -autoInstall lists it in its menu.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_STRIP_FILES ON)
# Only the component "deb", as one package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL deb)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${CORVANE_DEBIAN_VERSION})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CORVANE_PACKAGE_MAINTAINER})
# Depends is computed from the binary by dpkg-shlibdeps (from dpkg-dev): the C
# and C++ runtime libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xboard")
set(CPACK_DEBIAN_PACKAGE_ENHANCES "xboard")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/logfile\\\\.[0-9]+$" "/book\\\\.dat$")

include(CPack)
