# One manual page: help2man over WRAPPER (the tool, or one command of it),
# with the INCLUDES sections, written to OUT and compressed to OUT.gz as a
# package wants it (no name or time in the gzip header, so that the same
# page gives the same bytes).  The tool's "Exit status:" footer is left to
# the page's own EXIT STATUS section.
get_filename_component(_out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${_out_dir})
set(_args --no-info --section=1 --manual "User Commands" --source "rfsym ${VERSION}"
          --version-string=${VERSION} --output=${OUT})
if(NAME)
  list(APPEND _args "--name=${NAME}")
else()
  # The command's summary is the first line of its --help.
  execute_process(COMMAND ${TOOL} ${COMMAND} --help OUTPUT_VARIABLE _help RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "rfsym ${COMMAND} --help failed (${_rc})")
  endif()
  string(REGEX MATCH "^[^\n]+" _first "${_help}")
  string(TOLOWER "${_first}" _first)
  list(APPEND _args "--name=${_first}")
endif()
# A command's page points back at the tool's.
if(COMMAND)
  set(_see ${OUT}.see-also.h2m)
  file(WRITE ${_see} "[SEE ALSO]\n.BR rfsym (1)\n")
  list(APPEND INCLUDES ${_see})
endif()
foreach(_i IN LISTS INCLUDES)
  list(APPEND _args --include=${_i})
endforeach()
execute_process(COMMAND ${HELP2MAN} ${_args} ${WRAPPER} RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "help2man failed (${_rc}) on ${WRAPPER}:\n${_err}")
endif()
if(COMMAND)
  file(REMOVE ${_see})
endif()
file(READ ${OUT} _page)
string(REGEX REPLACE "\nExit status: [^\n]*\n" "\n" _page "${_page}")
file(WRITE ${OUT} "${_page}")
execute_process(COMMAND ${GZIP} -9nf ${OUT} RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${OUT}")
endif()
