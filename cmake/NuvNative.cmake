# The native tree (build/native): the host's clang builds the code that parses
# outside input, with its pure GoogleTest programs, under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the libFuzzer targets of fuzz/. Only files
# that include no Windows header belong here; their Win32 calls sit behind
# small interfaces whose native sides are the *Native.cpp files.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The native tree needs clang (scripts/build.sh passes clang++-14)")
endif()

set(NUV_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
# Coverage for the fuzzers in every library; the tests run the same objects.
add_compile_options(${NUV_SANITIZE} -fsanitize=fuzzer-no-link -g -Wall -Wextra)
add_link_options(-fsanitize=address,undefined)

find_package(EXPAT REQUIRED)
find_package(ZLIB REQUIRED)
find_path(NUV_MINIZIP_INCLUDE minizip/unzip.h REQUIRED)
find_library(NUV_MINIZIP_LIBRARY minizip REQUIRED)
add_library(nuv_minizip INTERFACE)
target_include_directories(nuv_minizip INTERFACE ${NUV_MINIZIP_INCLUDE})
target_link_libraries(nuv_minizip INTERFACE ${NUV_MINIZIP_LIBRARY} ZLIB::ZLIB)

set(src ${PROJECT_SOURCE_DIR})
add_library(nuv_native_platform STATIC ${src}/platform/NuvAtomicFileNative.cpp)
target_include_directories(nuv_native_platform PUBLIC ${src}/platform)

add_library(nuv_native_skin STATIC
  ${src}/skin/ZipReader.cpp
  ${src}/skin/ZipPlatformNative.cpp
  ${src}/skin/NuvSkinningProperty.cpp
  ${src}/skin/SkinTranslationTable.cpp
  ${src}/skin/NuvSkinningPlacement.cpp
  ${src}/skin/NuvSkinClipEntry.cpp
  ${src}/skin/NuvEventQueue.cpp
  ${src}/skin/NuvSkinAnimation.cpp
  ${src}/skin/NuvSkinningColor.cpp
  ${src}/skin/SkinImageHeader.cpp
  ${src}/skin/SkinLayoutXML.cpp
  ${src}/skin/NuvSkinningItemCollection.cpp)
target_include_directories(nuv_native_skin PUBLIC ${src}/skin)
target_link_libraries(nuv_native_skin PUBLIC nuv_minizip)

add_library(nuv_native_control STATIC
  ${src}/control/NuvUTSControl.cpp
  ${src}/control/NuvUTSControlHandler.cpp
  ${src}/control/NuvUTSControlHive.cpp
  ${src}/control/NuvTechCatalogue.cpp
  ${src}/control/NuvTechStringsWrapper.cpp
  ${src}/control/NuvPresetListFile.cpp
  ${src}/control/NuvShellValues.cpp
  ${src}/control/NuvPresetNames.cpp
  ${src}/control/NuvLegacyPresets.cpp
  ${src}/control/NuvTuningRules.cpp)
target_include_directories(nuv_native_control PUBLIC ${src}/control ${src}/skin)
target_link_libraries(nuv_native_control PUBLIC EXPAT::EXPAT nuv_native_platform)
# The preset tests' fixtures and doubles.
add_library(nuv_native_control_testing INTERFACE)
target_include_directories(nuv_native_control_testing INTERFACE ${src}/control/testing)
target_link_libraries(nuv_native_control_testing INTERFACE nuv_native_control)

# The GUID layout both back ends' pure code keeps.
add_library(nuv_native_audio INTERFACE)
target_include_directories(nuv_native_audio INTERFACE ${src}/audio)

add_library(nuv_native_apo STATIC ${src}/apo/NuvGuidText.cpp ${src}/apo/NuvPAPOValueConverters.cpp)
target_include_directories(nuv_native_apo PUBLIC ${src}/apo)
target_link_libraries(nuv_native_apo PUBLIC nuv_native_audio nuv_native_control)

add_library(nuv_native_launcher STATIC ${src}/launcher/NuvLauncherArguments.cpp)
target_include_directories(nuv_native_launcher PUBLIC ${src}/launcher)

# The kernel back end's request images, value converters and control
# translation; KsDeviceIoNative.cpp is a layer with no devices, which the tests
# and fuzz targets replace with their own driver.
add_library(nuv_native_kernel STATIC
  ${src}/kernel/KsDeviceIoNative.cpp
  ${src}/kernel/NuvKernelGuids.cpp
  ${src}/kernel/NuvKernelStreaming.cpp
  ${src}/kernel/NuvKernelTechnologyTable.cpp
  ${src}/kernel/NuvKernelEnumTable.cpp
  ${src}/kernel/NuvKernelValueConverters.cpp
  ${src}/kernel/NuvKernelControlMap.cpp)
target_include_directories(nuv_native_kernel PUBLIC ${src}/kernel)
target_link_libraries(nuv_native_kernel PUBLIC nuv_native_audio nuv_native_control)

# The shell watchers' rules.
add_library(nuv_native_state STATIC ${src}/state/NuvWatchRules.cpp)
target_include_directories(nuv_native_state PUBLIC ${src}/state)

# The control panel's command-line text rules.
add_library(nuv_native_shell STATIC ${src}/shell/NuvCommandLineText.cpp ${src}/shell/NuvPresetControls.cpp)
target_include_directories(nuv_native_shell PUBLIC ${src}/shell)
target_link_libraries(nuv_native_shell PUBLIC nuv_native_control)

# The edition panels' pure rules.
add_library(nuv_native_panels STATIC ${src}/panels/NuvBasquoInterpreter.cpp ${src}/panels/NuvSoundSpeakerRules.cpp
  ${src}/panels/NuvPanelSelection.cpp)
target_include_directories(nuv_native_panels PUBLIC ${src}/panels)
target_link_libraries(nuv_native_panels PUBLIC nuv_native_control)

add_library(nuv_native_battery STATIC ${src}/battery/voltmind/VoltmindLogic.cpp)
target_include_directories(nuv_native_battery PUBLIC ${src}/battery/voltmind)

# ---- The pure tests of the GoogleTest programs, one native program per folder.
enable_testing()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# nuv_add_native_gtest(<name> <folder> LIBS <libs...> SOURCES <tests...>): the
# tests run in their folder, as under Wine, so fixture paths stay the same.
function(nuv_add_native_gtest name folder)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  list(TRANSFORM T_SOURCES PREPEND ${src}/${folder}/tests/)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock_main)
  target_include_directories(${name} PRIVATE ${src}/${folder}/tests)
  # One CTest test per program: a sanitized process takes a second to start
  # on a busy machine, and a report names the failing case anyway.
  add_test(NAME native.${name} COMMAND ${name} WORKING_DIRECTORY ${src}/${folder})
  set_tests_properties(native.${name} PROPERTIES LABELS native TIMEOUT 120)
endfunction()

nuv_add_native_gtest(native_skin_tests skin LIBS nuv_native_skin
  SOURCES SkinValueTests.cpp PlacementTests.cpp EventQueueTests.cpp AnimationTests.cpp)
nuv_add_native_gtest(native_control_tests control LIBS nuv_native_control_testing
  SOURCES ControlValueTests.cpp ControlHandlerTests.cpp ControlHiveTests.cpp TechCatalogueTests.cpp
    PresetListFileTests.cpp PresetNamesTests.cpp LegacyPresetsTests.cpp)
nuv_add_native_gtest(native_apo_tests apo LIBS nuv_native_apo SOURCES GuidTextTests.cpp)
nuv_add_native_gtest(native_kernel_tests kernel LIBS nuv_native_kernel SOURCES KernelTechnologyTableTests.cpp)
nuv_add_native_gtest(native_state_tests state LIBS nuv_native_state SOURCES WatchRulesTests.cpp)
nuv_add_native_gtest(native_shell_tests shell LIBS nuv_native_shell SOURCES CommandLineTests.cpp PresetControlsTests.cpp)
nuv_add_native_gtest(native_panels_tests panels LIBS nuv_native_panels SOURCES BasquoInterpreterTests.cpp SoundSpeakerRulesTests.cpp)
nuv_add_native_gtest(native_launcher_tests launcher LIBS nuv_native_launcher SOURCES LauncherArgumentsTests.cpp)

add_subdirectory(fuzz)
