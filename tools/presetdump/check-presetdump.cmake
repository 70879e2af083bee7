# Runs presetdump on the control fixtures: the golden and the mixed-case file
# print the same, --save reproduces the golden file byte for byte, and a file
# that does not parse ends non-zero with a message naming it.
#   -DWINE=<wine64> -DTOOL=<presetdump.exe> -DDATA=<control/testing/data> -DOUT=<scratch dir>
file(MAKE_DIRECTORY "${OUT}")

function(dump file result_var output_var)
  execute_process(COMMAND ${WINE} ${TOOL} ${ARGN} ${file}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} "${rc}" PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

dump("${DATA}/golden.xml" rc golden --save "${OUT}/saved.xml")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "golden.xml: exit ${rc}: ${golden}")
endif()
string(FIND "${golden}" "integer \"AURGLOB-Global Enable\" = 1" at)
if(at LESS 0)
  message(FATAL_ERROR "golden.xml printed no integer control:\n${golden}")
endif()
dump("${DATA}/mixed-case.xml" rc mixed)
if(NOT golden STREQUAL mixed)
  message(FATAL_ERROR "golden and mixed-case print differently:\n${golden}\n---\n${mixed}")
endif()
file(SHA256 "${DATA}/golden.xml" want)
file(SHA256 "${OUT}/saved.xml" got)
if(NOT want STREQUAL got)
  message(FATAL_ERROR "--save of golden.xml differs from it")
endif()

file(WRITE "${OUT}/broken.xml" "<presetlist><preset><name>A</name>")
dump("${OUT}/broken.xml" rc broken)
string(FIND "${broken}" "broken.xml" named)
if(rc EQUAL 0 OR named LESS 0)
  message(FATAL_ERROR "broken.xml: exit ${rc}, output: ${broken}")
endif()
file(REMOVE_RECURSE "${OUT}")
