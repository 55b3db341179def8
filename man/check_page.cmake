# Checks one manual page: groff -man -ww renders it without a word on
# standard error; its footer names the toolset's VERSION; it holds the
# sections its kind needs; every page it names under SEE ALSO in the form
# name(n) exists beside it, unless it is a page of the system (man, groff,
# dpkg).
execute_process(COMMAND ${GROFF} -man -ww -Tutf8 -z ${PAGE}
                RESULT_VARIABLE status ERROR_VARIABLE warnings OUTPUT_QUIET)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -man -ww: status ${status}\n${warnings}")
endif()

file(READ ${PAGE} text)
string(REGEX MATCH "^\\.TH [A-Z]+ [1-8] [0-9-]+ \"rcgtools ([^\"]*)\" " header "${text}")
if(NOT "${CMAKE_MATCH_1}" STREQUAL "${VERSION}")
  message(FATAL_ERROR "the footer does not name rcgtools ${VERSION}: ${header}")
endif()
get_filename_component(section ${PAGE} LAST_EXT)
if(section STREQUAL ".1")
  set(required NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" EXAMPLES "SEE ALSO")
else()
  set(required NAME DESCRIPTION "SEE ALSO")
endif()
foreach(heading ${required})
  string(FIND "${text}" "\n.SH \"${heading}\"\n" quoted)
  string(FIND "${text}" "\n.SH ${heading}\n" plain)
  if(quoted EQUAL -1 AND plain EQUAL -1)
    message(FATAL_ERROR "section ${heading} missing")
  endif()
endforeach()

get_filename_component(dir ${PAGE} DIRECTORY)
string(REGEX MATCHALL "\n\\.BR? [a-z0-9]+ \\([1-8]\\)" references "${text}")
foreach(reference ${references})
  string(REGEX REPLACE "\n\\.BR? ([a-z0-9]+) \\(([1-8])\\)" "\\1.\\2" target "${reference}")
  if(NOT EXISTS ${dir}/${target} AND NOT target MATCHES "^(man|groff|dpkg|cmake)\\.")
    message(FATAL_ERROR "SEE ALSO names ${target}, which does not exist")
  endif()
endforeach()
