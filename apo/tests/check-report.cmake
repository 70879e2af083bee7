# Runs "NuvPanel.exe /d=report.txt" in a scratch folder of the rig's prefix and
# compares the file, byte for byte (UTF-8, CR LF), with the golden report.
#   -DWINE=<wine64> -DPANEL=<NuvPanel.exe> -DGOLDEN=<report-fixture.txt> -DOUT=<scratch dir>
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
# A relative name: a Unix path's slashes would end the switch early.
execute_process(COMMAND ${WINE} ${PANEL} /d=report.txt WORKING_DIRECTORY "${OUT}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "NuvPanel.exe /d=report.txt ended with ${rc}: ${out}${err}")
endif()
if(NOT EXISTS "${OUT}/report.txt")
  message(FATAL_ERROR "NuvPanel.exe /d=report.txt wrote no report")
endif()
file(SHA256 "${GOLDEN}" want)
file(SHA256 "${OUT}/report.txt" got)
if(NOT want STREQUAL got)
  file(READ "${OUT}/report.txt" report)
  message(FATAL_ERROR "the report differs from ${GOLDEN}:\n${report}")
endif()
file(REMOVE_RECURSE "${OUT}")
