# Runs one disabled case of a test program from a copy of it in a folder
# whose path is longer than MAX_PATH: the case reads the program's path and
# compares it with NUV_EXPECT_PROGRAM_PATH.
#   -DWINE=... -DPROGRAM=<test program> -DFOLDER=<deep folder> -DFILTER=<gtest filter>
get_filename_component(name ${PROGRAM} NAME)
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
set(copy ${FOLDER}/${name})
file(COPY_FILE ${PROGRAM} ${copy})
string(REPLACE "/" "\\" expected "Z:${copy}")
set(ENV{NUV_EXPECT_PROGRAM_PATH} "${expected}")
execute_process(COMMAND ${WINE} ${copy} --gtest_also_run_disabled_tests --gtest_filter=${FILTER}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${FOLDER})
message("${out}")
if(NOT rc EQUAL 0 OR NOT out MATCHES "\\[  PASSED  \\] 1 test\\.")
  message(FATAL_ERROR "${name} run as ${expected} ended with ${rc}: ${err}")
endif()
