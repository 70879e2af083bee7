# Runs ksprobe in one mode (sim: "--sim", real: no argument, controls: set and
# read controls on the standard scene, pincount: "--scene SCENE") and compares
# its output with the golden text byte for byte.
set(args)
if(MODE STREQUAL "sim")
  set(args --sim)
elseif(MODE STREQUAL "pincount")
  set(args --scene ${SCENE})
elseif(MODE STREQUAL "controls")
  set(args --sim --set "AMHD-RIVOV Level" 40 --get "AMHD-RIVOV Level" --set "RDII-Decoder Mode" RDII-Cinema)
endif()
execute_process(COMMAND ${WINE} ${PROBE} ${args}
  OUTPUT_FILE ${OUT} ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ksprobe ${args} exited with ${rc}: ${err}")
endif()
file(READ ${OUT} got)
file(READ ${GOLDEN} want)
if(NOT got STREQUAL want)
  message(FATAL_ERROR "ksprobe ${args} printed:\n${got}\nwanted:\n${want}")
endif()
