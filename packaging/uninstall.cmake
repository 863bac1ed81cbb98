# SPDX-License-Identifier: GPL-3.0-or-later
# Removes the files that the last `make install` put in place, as the build
# tree's install_manifest.txt lists them, and then corvane's own documentation
# directory when it is left empty. Shared directories (bin, man6, the XBoard
# plugin directory) stay. The manifest holds the paths without DESTDIR: a staged
# install is removed with the same DESTDIR in the environment.
#
#   [DESTDIR=DIR] cmake -DMANIFEST=build/install_manifest.txt -P packaging/uninstall.cmake
#
# The same by hand, for an install without DESTDIR: xargs rm < build/install_manifest.txt
if(NOT MANIFEST)
  message(FATAL_ERROR "usage: cmake -DMANIFEST=build/install_manifest.txt -P uninstall.cmake")
endif()
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} not found: nothing was installed from this build tree")
endif()

file(STRINGS "${MANIFEST}" installed_files)
set(own_directories "")
foreach(listed IN LISTS installed_files)
  set(file "$ENV{DESTDIR}${listed}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}")
      message(FATAL_ERROR "could not remove ${file}")
    endif()
  else()
    message(STATUS "Already gone: ${file}")
  endif()
  get_filename_component(directory "${file}" DIRECTORY)
  if(directory MATCHES "/doc/corvane$")
    list(APPEND own_directories "${directory}")
  endif()
endforeach()

list(REMOVE_DUPLICATES own_directories)
foreach(directory IN LISTS own_directories)
  file(GLOB left LIST_DIRECTORIES true "${directory}/*" "${directory}/.*")
  if(IS_DIRECTORY "${directory}" AND NOT left)
    message(STATUS "Removing ${directory}")
    file(REMOVE_RECURSE "${directory}")
  endif()
endforeach()
