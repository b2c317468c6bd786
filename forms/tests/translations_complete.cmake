# Every text the runtime marks for translation has its Russian in
# forms_ru.ts: lupdate, run over the sources into a copy of the file, would
# add any text that is new or reworded as unfinished.
#   cmake -DLUPDATE=<lupdate> -DSOURCES=<folder> -DTS=<forms_ru.ts> -DWORK=<folder> -P translations_complete.cmake
file(MAKE_DIRECTORY ${WORK})
configure_file(${TS} ${WORK}/forms_ru.ts COPYONLY)
execute_process(COMMAND ${LUPDATE} -silent ${SOURCES} -ts ${WORK}/forms_ru.ts
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed: ${errors}")
endif()
file(STRINGS ${WORK}/forms_ru.ts lines)
set(untranslated "")
set(source "")
foreach(line IN LISTS lines)
  if(line MATCHES "<source>(.*)</source>")
    set(source "${CMAKE_MATCH_1}")
  elseif(line MATCHES "type=\"unfinished\"")
    string(APPEND untranslated "\n  ${source}")
  endif()
endforeach()
if(untranslated)
  message(FATAL_ERROR "${TS} has no translation for:${untranslated}")
endif()
