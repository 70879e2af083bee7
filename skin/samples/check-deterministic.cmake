# Runs the sample skins' generator again into OUT and compares every archive
# with the one the build wrote into SKINS.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${PYTHON}" "${SCRIPT}" "${OUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${result}")
endif()
foreach(skin AurelSound AurelVoice AurelVoicePro ZyraHD)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SKINS}/${skin}.zip" "${OUT}/${skin}.zip"
    RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${skin}.zip differs between two runs of the generator")
  endif()
endforeach()
