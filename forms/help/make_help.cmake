# Makes the text of --help and the manual pages from one source, so that
# the two cannot say different things.
#
#   cmake -DSHARED=viewer.help -DHEADER=forms_help.h -P make_help.cmake
#       the runtime's header: the words every program's --help prints
#   cmake -DSHARED=viewer.help -DPROGRAM=<name>.help -DTEMPLATE=viewer.1.in
#         -DHEADER=<name>_program.h -DMANUAL=<name>.1 -DVERSION=<v> -DDATE=<d>
#         -P make_help.cmake
#       a program's header (its name, summary and files) and its manual
#
# A source holds lines "key: value"; lines indented below one carry its
# value on, joined with a space; # starts a comment line.
cmake_minimum_required(VERSION 3.25)

# Reads SOURCE into <prefix>_<key> variables; a key given again (file,
# shows) makes a list.
function(read_help source prefix)
  file(READ "${source}" text)
  string(REGEX REPLACE "(^|\n)#[^\n]*" "" text "${text}")
  if(text MATCHES ";")
    message(FATAL_ERROR "${source}: no semicolons, please (CMake would split the text there)")
  endif()
  file(STRINGS "${source}" lines ENCODING UTF-8)
  set(keys)
  set(key "")
  set(value "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
      continue()
    elseif(line MATCHES "^[ \t]+(.*)$")
      if(key STREQUAL "")
        message(FATAL_ERROR "${source}: an indented line follows no key: ${line}")
      endif()
      string(APPEND value " ${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([a-z-]+): (.*)$")
      if(NOT key STREQUAL "")
        list(APPEND ${prefix}_${key} "${value}")
      endif()
      set(key "${CMAKE_MATCH_1}")
      set(value "${CMAKE_MATCH_2}")
      list(APPEND keys ${key})
    else()
      message(FATAL_ERROR "${source}: not \"key: value\": ${line}")
    endif()
  endforeach()
  if(NOT key STREQUAL "")
    list(APPEND ${prefix}_${key} "${value}")
  endif()
  list(REMOVE_DUPLICATES keys)
  foreach(key IN LISTS keys)
    set(${prefix}_${key} "${${prefix}_${key}}" PARENT_SCOPE)
  endforeach()
endfunction()

function(require prefix)
  foreach(key IN LISTS ARGN)
    if(NOT DEFINED ${prefix}_${key})
      message(FATAL_ERROR "the help source lacks \"${key}:\"")
    endif()
  endforeach()
endfunction()

# A C++ string literal.
function(cxx_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# Text for troff: backslashes and minus signs as themselves, and never
# taken for a request at the start of a line.
function(troff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(${out} "\\&${text}" PARENT_SCOPE)
endfunction()

# Writes only when the text changed, so that nothing rebuilds for nothing.
function(write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()

read_help("${SHARED}" shared)
require(shared usage drive drive-after drawn corner animated keys backdrop subject grid)

if(NOT DEFINED PROGRAM)
  set(header "// Made by forms/help/make_help.cmake from forms/help/viewer.help: change\n")
  string(APPEND header "// the text there. The words every program's --help prints, in English\n")
  string(APPEND header "// as the Russian translation looks them up.\n")
  string(APPEND header "#pragma once\n\n#include <QtGlobal>\n\nnamespace forms::help {\n\n")
  set(shared_drive "${shared_drive}\n  %1\n${shared_drive-after}")
  foreach(name IN ITEMS usage drive drawn corner animated keys backdrop subject grid)
    cxx_string(literal "${shared_${name}}")
    string(APPEND header "inline constexpr const char* ${name} = QT_TRANSLATE_NOOP(\"forms\", ${literal});\n")
  endforeach()
  string(APPEND header "\n}  // namespace forms::help\n")
  write_if_changed("${HEADER}" "${header}")
  return()
endif()

read_help("${PROGRAM}" program)
require(program name other title summary drawn file shows)

# The program's header: what it tells the runtime about itself.
set(header "// Made by forms/help/make_help.cmake from ${program_name}/${program_name}.help:\n")
string(APPEND header "// change the text there. What ${program_name} tells the runtime about itself.\n")
string(APPEND header "#pragma once\n\n#include <forms/program.h>\n\nnamespace ${program_name} {\n\n")
cxx_string(name "${program_name}")
cxx_string(summary "${program_summary}")
string(APPEND header "inline const forms::Program program{\n    .name = ${name},\n")
string(APPEND header "    .summary = ${summary},\n    .files = {\n")
set(manual_files "")
set(first_file "")
foreach(entry IN LISTS program_file)
  if(NOT entry MATCHES "^(.+) = (backdrop|subject|grid)$")
    message(FATAL_ERROR "${PROGRAM}: \"file: <path> = backdrop|subject|grid\", not: ${entry}")
  endif()
  set(path "${CMAKE_MATCH_1}")
  set(use "${CMAKE_MATCH_2}")
  string(SUBSTRING "${use}" 0 1 initial)
  string(TOUPPER "${initial}" initial)
  string(SUBSTRING "${use}" 1 -1 rest)
  cxx_string(literal "${path}")
  string(APPEND header "        {${literal}, forms::FileUse::${initial}${rest}},\n")
  troff(tag "${path}")
  troff(body "${shared_${use}}")
  string(APPEND manual_files ".TP\n.B \"${tag}\"\n${body}\n")
  if(use STREQUAL backdrop AND path MATCHES "^x:\\\\(.*)$")
    set(first_file "${CMAKE_MATCH_1}")
  endif()
endforeach()
string(APPEND header "    },\n    .drawn = {\n")
set(drawn_texts "")
foreach(sentence IN LISTS program_drawn)
  cxx_string(literal "${sentence}")
  string(APPEND header "        ${literal},\n")
  string(APPEND drawn_texts "QT_TRANSLATE_NOOP(\"forms\", ${literal})\n")
endforeach()
string(APPEND header "    },\n};\n\n}  // namespace ${program_name}\n")
write_if_changed("${HEADER}" "${header}")

# The summary as lupdate finds it, beside the header: the runtime looks its
# translation up by these English words, and the translations' test checks
# that it has one. Nothing compiles this file.
get_filename_component(header_dir "${HEADER}" DIRECTORY)
write_if_changed("${header_dir}/${program_name}_texts.h"
  "// Made by forms/help/make_help.cmake for lupdate only.\n#include <QtGlobal>\n\nQT_TRANSLATE_NOOP(\"forms\", ${summary})\n${drawn_texts}")

# The manual: the template with the same words put in.
set(NAME "${program_name}")
string(TOUPPER "${NAME}" NAME_UPPER)
set(OTHER "${program_other}")
troff(TITLE "${program_title}")
troff(SUMMARY "${program_summary}")
set(SHOWS "")
foreach(paragraph IN LISTS program_shows)
  troff(paragraph "${paragraph}")
  if(NOT SHOWS STREQUAL "")
    string(APPEND SHOWS "\n.PP\n")
  endif()
  string(APPEND SHOWS "${paragraph}")
endforeach()
# What the design draws that a user may not expect: the program's own, then
# the shared ones, each an item under the shared words that lead them in.
troff(DRAWN "${shared_drawn}")
foreach(sentence IN LISTS program_drawn shared_corner shared_animated)
  troff(sentence "${sentence}")
  string(APPEND DRAWN "\n.IP \\(bu 2\n${sentence}")
endforeach()
string(REGEX REPLACE "^[^%]*%1 " "" usage_args "${shared_usage}")
troff(USAGE_ARGS "${usage_args}")
troff(KEYS "${shared_keys}")
troff(DRIVE "${shared_drive}")
troff(DRIVE_AFTER "${shared_drive-after}")
string(REGEX REPLACE "\n$" "" FILES "${manual_files}")
troff(FIRST_FILE "${first_file}")
string(REGEX REPLACE "^\\\\&" "" FIRST_FILE "${FIRST_FILE}")
configure_file("${TEMPLATE}" "${MANUAL}.new" @ONLY)
file(READ "${MANUAL}.new" manual)
file(REMOVE "${MANUAL}.new")
write_if_changed("${MANUAL}" "${manual}")
