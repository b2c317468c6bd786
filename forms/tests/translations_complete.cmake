# Every text the runtime marks for translation has its Russian in
# forms_ru.ts, and every translation there has its text: lupdate, run over
# the sources (the runtime's, and those made from the help sources) into a
# copy of the file, would add a text that is new or reworded as unfinished,
# and mark one that no source says any more as vanished. A picture is
# «рисунок» in every message: the other words for it are flagged.
#   cmake -DLUPDATE=<lupdate> -DSOURCES=<folder,...> -DTS=<forms_ru.ts> -DWORK=<folder> -P translations_complete.cmake
file(MAKE_DIRECTORY ${WORK})
configure_file(${TS} ${WORK}/forms_ru.ts COPYONLY)
string(REPLACE "," ";" sources "${SOURCES}")
execute_process(COMMAND ${LUPDATE} -silent ${sources} -extensions cpp,h -ts ${WORK}/forms_ru.ts
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed: ${errors}")
endif()
file(STRINGS ${WORK}/forms_ru.ts lines)
set(untranslated "")
set(unused "")
set(source "")
foreach(line IN LISTS lines)
  if(line MATCHES "<source>(.*)</source>")
    set(source "${CMAKE_MATCH_1}")
  elseif(line MATCHES "type=\"unfinished\"")
    string(APPEND untranslated "\n  ${source}")
  elseif(line MATCHES "type=\"(vanished|obsolete)\"")
    string(APPEND unused "\n  ${source}")
  endif()
endforeach()
if(untranslated)
  message(FATAL_ERROR "${TS} has no translation for:${untranslated}")
endif()
if(unused)
  message(FATAL_ERROR "${TS} translates what no source says any more:${unused}")
endif()

# One word for one thing: «картинка» and «картина», in any case, are not it.
file(READ ${TS} catalogue)
string(REGEX MATCHALL "<translation>[^<]*</translation>" translations "${catalogue}")
set(other_words "")
foreach(translation IN LISTS translations)
  if(translation MATCHES "(К|к)артин")
    string(REGEX REPLACE "</?translation>" "" translation "${translation}")
    string(APPEND other_words "\n  ${translation}")
  endif()
endforeach()
if(other_words)
  message(FATAL_ERROR "${TS} says «картинка» or «картина» where every message says «рисунок»:${other_words}")
endif()
