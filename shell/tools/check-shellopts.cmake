# shellopts on a line whose tuning file lies in a folder named "shop=1": the
# "p=" inside the value must not be read as the provisioning switch.
#   -DWINE=... -DSHELLOPTS=<shellopts.exe> -DFOLDER=<scratch folder>
file(REMOVE_RECURSE ${FOLDER})
file(WRITE "${FOLDER}/shop=1/tuning.xml" "<PresetList/>\n")
string(REPLACE "/" "\\" tuning "Z:${FOLDER}/shop=1/tuning.xml")
execute_process(COMMAND ${WINE} ${SHELLOPTS} "/t=${tuning} /l=de-DE"
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${FOLDER})
string(REPLACE "\r" "" out "${out}")
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "shellopts exited with ${rc}: ${err}")
endif()
string(FIND "${out}" "\ntuning ${tuning}\n" tuningLine)
string(FIND "${out}" "\noption 7 " provisioning)
string(FIND "${out}" "\noption 0 de-DE\n" language)
string(FIND "${out}" "\nagent 1\n" agent)
if(tuningLine EQUAL -1 OR NOT provisioning EQUAL -1 OR language EQUAL -1 OR agent EQUAL -1)
  message(FATAL_ERROR "wanted the tuning file, the language, the agent and no provisioning option")
endif()
