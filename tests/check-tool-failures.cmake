# Each tool run the wrong way says what is wrong, in its exit code and in
# words on its error output, and does nothing else.
#   -DWINE=<wine64> -DAPOBACK=<exe> -DSHELLOPTS=<exe> -DDESKHOLD=<exe> -DPANELCTL=<exe>
set(failures "")
# <exit code> <words> <program> <arguments>...
function(expect_failure code words)
  execute_process(COMMAND ${WINE} ${ARGN} TIMEOUT 60
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r" "" err "${err}")
  string(FIND "${err}" "${words}" at)
  list(JOIN ARGN " " line)
  if(NOT rc EQUAL code OR at LESS 0)
    set(failures "${failures}\n${line}: exit ${rc} (wanted ${code}), error output:\n${err}\n(wanted \"${words}\")"
      PARENT_SCOPE)
  endif()
endfunction()

set(a "{AAAAAAAA-0000-0000-0000-000000000001}")
expect_failure(2 "LEFT \"abc\" is not a whole number" ${APOBACK} meter ${a} abc 2 1)
expect_failure(2 "RIGHT \"-3\" is not a whole number" ${APOBACK} meter ${a} 5 -3 1)
expect_failure(2 "SECONDS \"1.5\" is not a whole number" ${APOBACK} meter ${a} 5 6 1.5)
expect_failure(2 "SECONDS \"abc\" is not a whole number" ${APOBACK} flood select ${a} abc)
expect_failure(2 "THREADS \"two\" is not a whole number" ${APOBACK} flood select ${a} 1 two)
expect_failure(2 "flood \"erase\" is neither select nor write" ${APOBACK} flood erase ${a} 1)
expect_failure(2 "--installer-read needs the profile folder ROOT and a PATH" ${SHELLOPTS} --installer-read)
expect_failure(2 "--installer-read needs the profile folder ROOT and a PATH" ${SHELLOPTS} --installer-read C:\\users)
expect_failure(2 "the line comes as one argument, 2 were given" ${SHELLOPTS} /f=a.zip /l=de-DE)
expect_failure(2 "usage: deskhold MARKER" ${DESKHOLD})
# A class no panel has: no other test's panel can be found meanwhile.
expect_failure(3 "no window of the classes NuvNoSuchPanelWindow within 300 ms"
  ${PANELCTL} --class NuvNoSuchPanelWindow --timeout 300 find)
expect_failure(3 "no window of the classes NuvNoSuchPanelWindow within 300 ms"
  ${PANELCTL} --class NuvNoSuchPanelWindow --timeout 300 click "Power Button" --skin x.zip)
expect_failure(2 "panelctl: bad command line" ${PANELCTL} --timeout soon find)
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
