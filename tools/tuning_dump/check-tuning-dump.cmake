# Runs tuning_dump on the tuning fixtures: the default device shows the
# "_User" twins with the default user file's overlay and the tuning file's
# status (none while the prefix lacks the status key, which the table never
# creates), a device with a user file of its own shows that overlay, bad
# arguments end with 2 and a tuning file that does not read with 3.
#   -DWINE=<wine64> -DTOOL=<tuning_dump.exe> -DDATA=<tuning/testing/data/tuning>
function(dump result_var output_var)
  # A run that does not end is reported as such, with what it printed.
  execute_process(COMMAND ${WINE} ${TOOL} ${ARGN} TIMEOUT 60
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} "${rc}" PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect output text)
  string(FIND "${output}" "${text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "expected\n${text}\nin\n${output}")
  endif()
endfunction()

set(common --settings "${DATA}/Skin_Settings.xml" --user-pattern "${DATA}/Skin_User%s.xml")

# The status key belongs to the installer: without it the table loads all
# the same, writes no status and creates no key.
set(status_key "HKLM\\Software\\Nuv Labs\\APO\\Nuv Aurel Sound")
function(reg)
  execute_process(COMMAND ${WINE} reg ${ARGN} TIMEOUT 60 RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  set(reg_rc "${rc}" PARENT_SCOPE)
endfunction()
reg(delete "${status_key}" /f)
dump(rc out ${common} --tuning-file "${DATA}/presets_Qx7.xml")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit ${rc}: ${out}")
endif()
expect("${out}" "PresetPath (none)\nPresetLoaded (none)\n")
reg(query "${status_key}")
if(reg_rc EQUAL 0)
  message(FATAL_ERROR "the tuning table created ${status_key}")
endif()
reg(add "${status_key}" /f)
if(NOT reg_rc EQUAL 0)
  message(FATAL_ERROR "cannot provide ${status_key}: ${reg_rc}")
endif()

dump(rc out ${common} --tuning-file "${DATA}/presets_Qx7.xml")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit ${rc}: ${out}")
endif()
expect("${out}" "device default of ")
expect("${out}" "preset \"Internal_Music_User\"
  integer \"AURGLOB-Global Enable\" = 1
  integer \"AMHD-Speechlift Level\" = 80
  integer \"AMHD-Basquo Level\" = 99
  integer \"AMHD-Definition Front Level\" = 55
")
expect("${out}" "preset \"External_Movie_User\"
  integer \"AURGLOB-Global Enable\" = 1
  integer \"AMHD-Basquo Level\" = 35
")
expect("${out}" "presets_Qx7.xml\"\nPresetLoaded 1\ncustomer flag 0\n")

dump(rc out ${common} --device "{8d3a1e52-6c0b-4f7a-9e21-3b5d7c9a0f14}")
expect("${out}" "device {8D3A1E52-6C0B-4F7A-9E21-3B5D7C9A0F14} of ")
expect("${out}" "preset \"Headphone_Game_User\"
  integer \"AURGLOB-Global Enable\" = 1
  integer \"AMHD-Speechlift Level\" = 65
")
expect("${out}" "PresetLoaded 0\n")

dump(rc out ${common} --device "speakers")
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "a device that is no GUID: exit ${rc}: ${out}")
endif()

# A tuning file asked for that is missing or does not read is said so, in
# words and in the exit code: the presets of the model's own file would pass
# for its presets.
foreach(file "${DATA}/presets_missing.xml" "${DATA}/tuning_broken.xml")
  dump(rc out ${common} --tuning-file "${file}")
  if(NOT rc EQUAL 3)
    message(FATAL_ERROR "the tuning file ${file}: exit ${rc}: ${out}")
  endif()
  expect("${out}" "is missing or not a tuning file")
  string(FIND "${out}" "preset \"" listed)
  if(NOT listed LESS 0)
    message(FATAL_ERROR "presets printed for the tuning file ${file}:\n${out}")
  endif()
endforeach()
