# nuv_add_gtest(<name> SOURCES <files...> LIBS <libs...> [DISPLAY] [SERIAL] [TIMEOUT <s>]
#               [LOCK <resource>... LOCK_FILTER <gtest filter>...] [PROPERTIES <ctest properties...>])
#
# One GoogleTest program per folder, each test case run by CTest under wine64.
# DISPLAY marks tests that need a real (Xvfb) display: they carry the label
# "display" and scripts/test.sh runs them in a prefix with the X11 driver.
# LOCK gives the tests that LOCK_FILTER selects the CTest RESOURCE_LOCK
# <resource>, for tests that share something of the whole Wine prefix. Both
# take several values, paired in order: each filter gets its own lock.
# PROPERTIES are added to every case of the program.
#
# Each case runs through cmake/wine-gtest.sh and passes only on GoogleTest's
# own result line: a program that ends early with status 0 has not passed.
# One that has not ended seconds after its last test, or whose output a
# process it started still holds, fails then rather than at the time-out.
if(NUV_BUILD_TESTS)
  enable_testing()
  include(GoogleTest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# Generous: a loaded machine runs Wine slowly, and a hung modal loop still fails.
set(NUV_TEST_TIMEOUT 120)

function(nuv_add_gtest name)
  if(NOT NUV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "DISPLAY;SERIAL" "TIMEOUT" "SOURCES;LIBS;PROPERTIES;LOCK;LOCK_FILTER" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${NUV_TEST_TIMEOUT})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock_main)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/wine-gtest.sh)
  endif()
  set(labels unit)
  if(T_DISPLAY)
    set(labels display)
  endif()
  set(props
    LABELS ${labels}
    TIMEOUT ${T_TIMEOUT}
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\."
    # Wine reports a crash on stderr and has been seen to exit 0 after one;
    # wine-gtest.sh prints a status other than 0, which the pass line hides.
    FAIL_REGULAR_EXPRESSION "Unhandled exception|Unhandled page fault|wine: Unhandled|wine-gtest: exit status"
    ${T_PROPERTIES})
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  set(discover DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  if(T_LOCK)
    # One discovery per lock, and one for the cases no filter selects.
    set(locked "")
    foreach(lock filter IN ZIP_LISTS T_LOCK T_LOCK_FILTER)
      gtest_discover_tests(${name} ${discover} TEST_FILTER "${filter}"
        PROPERTIES ${props} RESOURCE_LOCK ${lock})
      list(APPEND locked "${filter}")
    endforeach()
    list(JOIN locked ":" locked)
    gtest_discover_tests(${name} ${discover} TEST_FILTER "-${locked}" PROPERTIES ${props})
  else()
    gtest_discover_tests(${name} ${discover} PROPERTIES ${props})
  endif()
endfunction()

# nuv_add_long_path_test(<name> <test program> <gtest filter>)
#
# The program's own path read whole from a folder deeper than MAX_PATH: a copy
# of the test program in such a folder runs the one disabled case the filter
# names (cmake/long-program-path.cmake).
function(nuv_add_long_path_test name program filter)
  if(NOT NUV_BUILD_TESTS)
    return()
  endif()
  string(REPEAT "a" 100 deep_a)
  string(REPEAT "b" 100 deep_b)
  string(REPEAT "c" 100 deep_c)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DWINE=${CMAKE_CROSSCOMPILING_EMULATOR} -DPROGRAM=$<TARGET_FILE:${program}>
      -DFOLDER=${CMAKE_CURRENT_BINARY_DIR}/long-program-path/${deep_a}/${deep_b}/${deep_c}
      -DFILTER=${filter}
      -P ${PROJECT_SOURCE_DIR}/cmake/long-program-path.cmake)
  set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT ${NUV_TEST_TIMEOUT}
    FAIL_REGULAR_EXPRESSION "Unhandled")
endfunction()
