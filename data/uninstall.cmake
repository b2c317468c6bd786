# Removes what the last `cmake --install` put in place, as its manifest
# lists, under the same DESTDIR; then the folders that this left empty, up to
# the install prefix. A hicolor icon cache that is there gets refreshed.
# The prefix is the one the install recorded in PREFIX_FILE, when there is
# one (it may have been given with `cmake --install --prefix`), else PREFIX.
#
#   cmake -DMANIFEST=<install_manifest.txt> [-DPREFIX_FILE=<file>] -DPREFIX=<prefix>
#         [-DHICOLOR=<dir>] -P uninstall.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: no ${MANIFEST} (install first)")
endif()
if(DEFINED PREFIX_FILE AND EXISTS "${PREFIX_FILE}")
  file(READ "${PREFIX_FILE}" PREFIX)
endif()
if(NOT DEFINED PREFIX OR NOT IS_ABSOLUTE "${PREFIX}")
  message(FATAL_ERROR "uninstall: PREFIX must be the absolute install prefix")
endif()

set(destdir "$ENV{DESTDIR}")
# UTF-8: without it, file(STRINGS) drops the letters of a Cyrillic name.
file(STRINGS "${MANIFEST}" installed ENCODING UTF-8)
set(folders)
foreach(file IN LISTS installed)
  set(path "${destdir}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(FATAL_ERROR "uninstall: could not remove ${path}")
    endif()
  else()
    message(STATUS "Already gone: ${path}")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
list(REMOVE_DUPLICATES folders)

# rmdir only ever removes an empty folder, so nothing that anyone else put
# next to ours can go; climbing stops at the first folder still in use.
string(REGEX REPLACE "/+$" "" top "${PREFIX}")
string(LENGTH "${top}/" top_length)
foreach(folder IN LISTS folders)
  while(TRUE)
    string(SUBSTRING "${folder}/" 0 ${top_length} head)
    if(NOT head STREQUAL "${top}/" OR folder STREQUAL "${top}")
      break()
    endif()
    if(NOT IS_DIRECTORY "${destdir}${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
      continue()
    endif()
    execute_process(COMMAND rmdir "${destdir}${folder}"
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT status EQUAL 0)
      break()
    endif()
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()

if(DEFINED HICOLOR AND destdir STREQUAL "" AND EXISTS "${PREFIX}/${HICOLOR}/icon-theme.cache")
  find_program(update_icon_cache NAMES gtk-update-icon-cache gtk4-update-icon-cache)
  if(update_icon_cache)
    execute_process(COMMAND "${update_icon_cache}" -q -t -f "${PREFIX}/${HICOLOR}")
  endif()
endif()
