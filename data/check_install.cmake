# Installs the build into a scratch DESTDIR, checks that everything a desktop
# needs is where it looks and that the manifest lists every file installed,
# then uninstalls and checks that nothing is left under the prefix. The
# install goes to another prefix than the configured one, as
# `cmake --install --prefix` does, and uninstall is told only the configured
# one, as the uninstall target is. The build's own install_manifest.txt and
# install_prefix.txt are put back as they were.
#
#   cmake -DBUILD_DIR= -DWORK_DIR= -DUNINSTALL= -DCONFIGURED_PREFIX= -DHICOLOR= -DBINDIR=
#         -DDATADIR= -DDATA_NAME= -DVIEWERS=a,b -DICON_SIZES=16,32 -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" VIEWERS "${VIEWERS}")
string(REPLACE "," ";" ICON_SIZES "${ICON_SIZES}")
set(prefix /opt/viewers-test)
set(root "${WORK_DIR}/root")
set(records install_manifest.txt install_prefix.txt)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${root}" "${WORK_DIR}/saved")
foreach(record IN LISTS records)
  if(EXISTS "${BUILD_DIR}/${record}")
    file(RENAME "${BUILD_DIR}/${record}" "${WORK_DIR}/saved/${record}")
  endif()
endforeach()

function(restore_manifest)
  foreach(record IN LISTS records)
    if(EXISTS "${BUILD_DIR}/${record}")
      file(RENAME "${BUILD_DIR}/${record}" "${WORK_DIR}/${record}")
    endif()
    if(EXISTS "${WORK_DIR}/saved/${record}")
      file(RENAME "${WORK_DIR}/saved/${record}" "${BUILD_DIR}/${record}")
    endif()
  endforeach()
endfunction()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root}
          ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
restore_manifest()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed:\n${output}")
endif()

set(expected)
foreach(viewer IN LISTS VIEWERS)
  list(APPEND expected
    ${BINDIR}/${viewer}
    ${DATADIR}/applications/${viewer}.desktop
    ${DATADIR}/metainfo/org.example.${viewer}.metainfo.xml
    ${MANDIR}/man1/${viewer}.1.gz
    ${HICOLOR}/scalable/apps/${viewer}.svg)
  foreach(size IN LISTS ICON_SIZES)
    list(APPEND expected ${HICOLOR}/${size}x${size}/apps/${viewer}.png)
  endforeach()
endforeach()

# The demo that fills a new drive folder, and the translations.
list(APPEND expected
  ${DATADIR}/${DATA_NAME}/demo/x/p.bmp
  ${DATADIR}/${DATA_NAME}/demo/x/p2.bmp
  ${DATADIR}/${DATA_NAME}/demo/x/b.bmp
  "${DATADIR}/${DATA_NAME}/demo/x/Игровые проекты/Rockpool/library/tarn1.pic"
  ${DATADIR}/${DATA_NAME}/translations/forms_ru.qm
  ${DATADIR}/doc/${DATA_NAME}/LICENSE)

set(failures "")
foreach(file IN LISTS expected)
  if(NOT EXISTS "${root}${prefix}/${file}")
    string(APPEND failures "not installed: ${prefix}/${file}\n")
  endif()
endforeach()
foreach(viewer IN LISTS VIEWERS)
  execute_process(COMMAND test -x "${root}${prefix}/${BINDIR}/${viewer}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(APPEND failures "not executable: ${prefix}/${BINDIR}/${viewer}\n")
  endif()
endforeach()

# The manifest is what uninstall trusts: it must name every installed file.
file(STRINGS "${WORK_DIR}/install_manifest.txt" listed ENCODING UTF-8)
file(GLOB_RECURSE present RELATIVE "${root}" "${root}/*")
foreach(file IN LISTS present)
  if(NOT "/${file}" IN_LIST listed)
    string(APPEND failures "installed but not in the manifest: /${file}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root}
          ${CMAKE_COMMAND} -DMANIFEST=${WORK_DIR}/install_manifest.txt
          -DPREFIX_FILE=${WORK_DIR}/install_prefix.txt -DPREFIX=${CONFIGURED_PREFIX}
          -DHICOLOR=${HICOLOR} -P ${UNINSTALL}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "uninstall failed:\n${output}")
endif()

# Only the prefix itself and the folders above it may remain.
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
set(allowed)
set(folder "${prefix}")
while(NOT folder STREQUAL "/")
  list(APPEND allowed "${folder}")
  get_filename_component(folder "${folder}" DIRECTORY)
endwhile()
foreach(entry IN LISTS left)
  if(NOT "/${entry}" IN_LIST allowed)
    string(APPEND failures "left behind: /${entry}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH present count)
message(STATUS "${count} files installed under ${prefix} and removed again")
