#!/usr/bin/env python3
"""The layering check must see each kind of fault: every case plants one in a
small clean tree (platform, skin, control, and the siblings apo and kernel;
a case may add a folder such as the top tests/) and expects exactly that
fault, or none where the case is allowed. Each form the check reads has a
case that reaches up and one that keeps the order.

Usage: check_layering_selftest.py; exit 1 when a case is not seen as expected.
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layering  # noqa: E402

CLEAN = {
    "CMakeLists.txt": "add_subdirectory(platform)\nadd_subdirectory(skin)\nadd_subdirectory(control)\n",
    "platform/CMakeLists.txt": """
add_library(nuv_platform STATIC NuvBase.cpp)
target_include_directories(nuv_platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
add_library(nuv_test_support STATIC testing/NuvScratch.cpp)
target_include_directories(nuv_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/testing)
""",
    "platform/NuvBase.h": "#pragma once\n#include <windows.h>\n",
    "platform/NuvBase.cpp": '#include "NuvBase.h"\n',
    "platform/testing/NuvScratch.h": "#pragma once\n",
    "platform/testing/NuvScratch.cpp": '#include "NuvScratch.h"\n#include <NuvBase.h>\n',
    "skin/CMakeLists.txt": """
add_library(nuv_skin STATIC SkinReader.cpp)
target_include_directories(nuv_skin PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(nuv_skin PUBLIC nuv_platform gdiplus)
add_library(nuv_skin_testing INTERFACE)
target_include_directories(nuv_skin_testing INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/testing)
target_link_libraries(nuv_skin_testing INTERFACE nuv_skin nuv_test_support)
nuv_add_gtest(skin_tests SOURCES tests/SkinTests.cpp tests/SkinFixture.cpp LIBS nuv_skin_testing)
""",
    "skin/SkinReader.h": "#pragma once\n#include <gdiplus.h>\n",
    "skin/SkinReader.cpp": '#include "SkinReader.h"\n#include <NuvBase.h>\n',
    "skin/testing/SkinArchive.h": '#pragma once\n#include "NuvScratch.h"\n',
    "skin/tests/SkinFixture.cpp": "",
    "skin/tests/SkinTests.cpp": '#include <gtest/gtest.h>\n#include "SkinArchive.h"\n',
    "control/CMakeLists.txt": """
add_library(nuv_control STATIC ControlValue.cpp)
target_include_directories(nuv_control PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(nuv_control PUBLIC nuv_skin GTest::gtest)
nuv_add_gtest(control_tests SOURCES tests/ControlTests.cpp LIBS nuv_control nuv_skin_testing)
target_include_directories(control_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
""",
    "control/ControlValue.h": "#pragma once\n",
    "control/ControlValue.cpp": '#include "ControlValue.h"\n#include "SkinReader.h"\n',
    "control/tests/ControlTests.cpp": '#include "SkinArchive.h"\n#include "ControlValue.h"\n',
    "apo/ApoStore.cpp": '#include "ControlValue.h"\n',
    "kernel/KernelIo.h": "#pragma once\n",
}

# (case, {file: text appended (a new file where there is none)}, text of the one fault, or None for none)
CASES = [
    ("a clean tree passes", {}, None),
    ("a quoted include that runs up", {"skin/SkinUp.cpp": '#include "ControlValue.h"\n'},
     "skin/SkinUp.cpp:1: #include \"ControlValue.h\" (control/ControlValue.h): skin/ includes from control/, a folder above it"),
    ("an angle-bracket include that runs up", {"skin/SkinUp.cpp": "#include <ControlValue.h>\n"},
     "skin/SkinUp.cpp:1: #include <ControlValue.h> (control/ControlValue.h): skin/ includes from control/, a folder above it"),
    ("a sideways include", {"apo/ApoStore.cpp": '#include "KernelIo.h"\n'},
     "apo/ApoStore.cpp:2: #include \"KernelIo.h\" (kernel/KernelIo.h): apo/ includes from kernel/, a sibling on its floor"),
    ("a library including a test part", {"control/ControlValue.cpp": '#include "SkinArchive.h"\n'},
     "control/ControlValue.cpp:3: #include \"SkinArchive.h\" (skin/testing/SkinArchive.h): "
     "control/ library code includes a test or tool part of skin/"),
    ("a system header is not checked", {"skin/SkinReader.cpp": "#include <wrl/client.h>\n#include <zlib.h>\n"}, None),
    ("a CMake include folder reaching up",
     {"skin/CMakeLists.txt": "target_include_directories(nuv_skin PRIVATE ${CMAKE_SOURCE_DIR}/control)\n"},
     "skin/CMakeLists.txt:9: include folder control/ of nuv_skin: skin/ uses control/, a folder above it"),
    ("a relative include folder over several lines reaching up",
     {"skin/CMakeLists.txt": "target_include_directories(nuv_skin\n  PRIVATE\n    ../control)\n"},
     "skin/CMakeLists.txt:11: include folder control/ of nuv_skin: skin/ uses control/, a folder above it"),
    ("a directory's include folder reaching up, through a set()",
     {"skin/CMakeLists.txt": "set(above ${PROJECT_SOURCE_DIR}/control)\ninclude_directories(${above})\n"},
     "skin/CMakeLists.txt:10: include folder control/: skin/ uses control/, a folder above it"),
    ("a CMake include folder into another folder's tests/",
     {"control/CMakeLists.txt": "target_include_directories(control_tests PRIVATE ${PROJECT_SOURCE_DIR}/skin/tests)\n"},
     "control/CMakeLists.txt:7: names skin/tests/: control/ reaches into skin/tests/, which only skin/'s own tests use"),
    ("a source listed from another folder's tests/",
     {"control/CMakeLists.txt": "nuv_add_gtest(more_tests SOURCES tests/ControlTests.cpp\n"
                                "  ${CMAKE_SOURCE_DIR}/skin/tests/SkinFixture.cpp LIBS nuv_control)\n"},
     "control/CMakeLists.txt:8: names skin/tests/SkinFixture.cpp: control/ reaches into skin/tests/"),
    ("a script of another folder's tests/ in a DEPENDS",
     {"control/CMakeLists.txt": "add_custom_command(OUTPUT x DEPENDS ${CMAKE_SOURCE_DIR}/skin/tests/SkinFixture.cpp)\n"},
     "control/CMakeLists.txt:7: names skin/tests/SkinFixture.cpp: control/ reaches into skin/tests/"),
    ("a link to a target of a higher floor", {"skin/CMakeLists.txt": "target_link_libraries(nuv_skin PUBLIC nuv_control)\n"},
     "skin/CMakeLists.txt:9: nuv_skin links nuv_control (control/): skin/ uses control/, a folder above it"),
    ("a library linking a testing target",
     {"control/CMakeLists.txt": "target_link_libraries(nuv_control PRIVATE nuv_skin_testing)\n"},
     "control/CMakeLists.txt:7: nuv_control links nuv_skin_testing (skin/): "
     "nuv_control, no test or tool, links the test or tool target nuv_skin_testing"),
    ("a library listing a test part's source",
     {"skin/CMakeLists.txt": "target_sources(nuv_skin PRIVATE testing/SkinArchive.h)\n"},
     "skin/CMakeLists.txt:9: source skin/testing/SkinArchive.h of nuv_skin: "
     "nuv_skin, no test or tool, uses a test or tool part of skin/"),
    ("a target declared in the folder above its files",
     {"control/CMakeLists.txt": "add_library(nuv_skin_parts INTERFACE)\n"
                                "target_include_directories(nuv_skin_parts INTERFACE ${PROJECT_SOURCE_DIR}/skin)\n"},
     "control/CMakeLists.txt:7: target nuv_skin_parts: declared in control/, its files are skin/'s"),
    # The forms read besides: each reaching up fails, each within the order passes.
    ("an include folder as a compile option reaching up",
     {"skin/CMakeLists.txt": "target_compile_options(nuv_skin PRIVATE -Wall -I${CMAKE_SOURCE_DIR}/control)\n"},
     "skin/CMakeLists.txt:9: include folder control/ of nuv_skin: skin/ uses control/, a folder above it"),
    ("a directory's include folder as a compile option, the flag apart, reaching up",
     {"skin/CMakeLists.txt": "add_compile_options(-isystem ../control)\n"},
     "skin/CMakeLists.txt:9: include folder control/: skin/ uses control/, a folder above it"),
    ("an include folder as a compile option within the order passes",
     {"control/CMakeLists.txt": "target_compile_options(nuv_control PRIVATE -I${CMAKE_SOURCE_DIR}/skin)\n"}, None),
    ("a target's INCLUDE_DIRECTORIES property reaching up",
     {"skin/CMakeLists.txt": "set_property(TARGET nuv_skin APPEND PROPERTY INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/control)\n"},
     "skin/CMakeLists.txt:9: include folder control/ of nuv_skin: skin/ uses control/, a folder above it"),
    ("a directory's INCLUDE_DIRECTORIES property reaching up",
     {"skin/CMakeLists.txt": "set_property(DIRECTORY PROPERTY INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/control)\n"},
     "skin/CMakeLists.txt:9: include folder control/: skin/ uses control/, a folder above it"),
    ("a link property of set_target_properties reaching up",
     {"skin/CMakeLists.txt": "set_target_properties(nuv_skin PROPERTIES OUTPUT_NAME skin\n"
                             "  INTERFACE_LINK_LIBRARIES nuv_control)\n"},
     "skin/CMakeLists.txt:10: nuv_skin links nuv_control (control/): skin/ uses control/, a folder above it"),
    ("an INCLUDE_DIRECTORIES property within the order passes",
     {"control/CMakeLists.txt": "set_property(TARGET nuv_control PROPERTY INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/skin)\n"
                                "set_target_properties(nuv_control PROPERTIES INTERFACE_LINK_LIBRARIES nuv_skin)\n"}, None),
    ("a link through a variable reaching up",
     {"skin/CMakeLists.txt": "set(upper nuv_control)\ntarget_link_libraries(nuv_skin PRIVATE ${upper})\n"},
     "skin/CMakeLists.txt:10: nuv_skin links nuv_control (control/): skin/ uses control/, a folder above it"),
    ("a link through a foreach() reaching up",
     {"skin/CMakeLists.txt": "foreach(t nuv_skin nuv_skin_testing)\n  target_link_libraries(${t} PRIVATE nuv_control)\nendforeach()\n"},
     "skin/CMakeLists.txt:10: nuv_skin links nuv_control (control/): skin/ uses control/, a folder above it"),
    ("a link through a variable holding a lower target passes",
     {"control/CMakeLists.txt": "set(lower nuv_skin)\ntarget_link_libraries(nuv_control PRIVATE ${lower})\n"}, None),
    ("a directory's link_libraries reaching up",
     {"skin/CMakeLists.txt": "link_libraries(nuv_control)\n"},
     "skin/CMakeLists.txt:9: skin/ links nuv_control (control/): skin/ uses control/, a folder above it"),
    ("a library directory's link_libraries of a testing target",
     {"control/CMakeLists.txt": "link_libraries(nuv_skin_testing)\n"},
     "control/CMakeLists.txt:7: control/ links nuv_skin_testing (skin/): "
     "control/ library targets link the test or tool target nuv_skin_testing"),
    ("a directory's link_libraries of a lower target passes",
     {"control/CMakeLists.txt": "link_libraries(nuv_skin)\n"}, None),
    ("add_dependencies reaching up",
     {"skin/CMakeLists.txt": "add_dependencies(skin_tests nuv_control)\n"},
     "skin/CMakeLists.txt:9: skin_tests depends on nuv_control (control/): skin/ depends on control/, a folder above it"),
    ("add_dependencies on a sibling",
     {"apo/CMakeLists.txt": "add_library(nuv_apo STATIC ApoStore.cpp)\n", "kernel/CMakeLists.txt":
       "add_library(nuv_kernel INTERFACE)\ntarget_include_directories(nuv_kernel INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})\n"
       "add_dependencies(nuv_kernel nuv_apo)\n"},
     "kernel/CMakeLists.txt:3: nuv_kernel depends on nuv_apo (apo/): kernel/ depends on apo/, a sibling on its floor"),
    ("a custom command's DEPENDS on a file above, outside tests/",
     {"skin/CMakeLists.txt": "add_custom_command(OUTPUT x COMMAND true\n  DEPENDS ${CMAKE_SOURCE_DIR}/control/ControlValue.h)\n"},
     "skin/CMakeLists.txt:10: a build step of skin/ depends on control/ControlValue.h: skin/ depends on control/, a folder above it"),
    ("a custom target's DEPENDS on a target above",
     {"skin/CMakeLists.txt": "add_custom_target(skin_data ALL DEPENDS nuv_control)\n"},
     "skin/CMakeLists.txt:9: skin_data depends on nuv_control (control/): skin/ depends on control/, a folder above it"),
    ("a source's OBJECT_DEPENDS on a file above",
     {"skin/CMakeLists.txt": "set_source_files_properties(SkinReader.cpp PROPERTIES OBJECT_DEPENDS ../control/ControlValue.h)\n"},
     "skin/CMakeLists.txt:9: a build step of skin/ depends on control/ControlValue.h: skin/ depends on control/, a folder above it"),
    ("a test's DEPENDS and add_dependencies on a lower folder pass",
     {"control/CMakeLists.txt": "add_custom_command(OUTPUT y DEPENDS ${CMAKE_SOURCE_DIR}/skin/SkinReader.h nuv_skin)\n"
                                "add_dependencies(control_tests nuv_skin nuv_skin_testing)\n",
       "tests/CMakeLists.txt": "add_custom_target(e2e DEPENDS nuv_control ${CMAKE_SOURCE_DIR}/control/ControlValue.h)\n"},
     None),
    ("an angle-bracket include with the folder's name reaching up", {"skin/SkinUp.cpp": "#include <control/ControlValue.h>\n"},
     "skin/SkinUp.cpp:1: #include <control/ControlValue.h> (control/ControlValue.h): skin/ includes from control/, a folder above it"),
    ("a quoted include with the folder's name reaching up", {"skin/SkinUp.cpp": '#include "control/ControlValue.h"\n'},
     "skin/SkinUp.cpp:1: #include \"control/ControlValue.h\" (control/ControlValue.h): skin/ includes from control/, a folder above it"),
    ("an include with the folder's name from above passes", {"apo/ApoStore.cpp": "#include <control/ControlValue.h>\n"}, None),
    ("a .cxx file including from above", {"skin/SkinUp.cxx": '#include "ControlValue.h"\n'},
     "skin/SkinUp.cxx:1: #include \"ControlValue.h\" (control/ControlValue.h): skin/ includes from control/, a folder above it"),
    ("a .hh file of a folder above included", {"control/ControlMore.hh": "#pragma once\n", "skin/SkinUp.hh": '#include "ControlMore.hh"\n'},
     "skin/SkinUp.hh:1: #include \"ControlMore.hh\" (control/ControlMore.hh): skin/ includes from control/, a folder above it"),
    ("a .cxx and a .hh file within the order pass",
     {"control/ControlMore.hh": "#pragma once\n", "control/ControlMore.cxx": '#include "ControlMore.hh"\n#include "SkinReader.h"\n'},
     None),
    ("a tool part's sample maker used by a library",
     {"skin/samples/make.py": "", "skin/CMakeLists.txt": "target_sources(nuv_skin PRIVATE samples/make.py)\n"},
     "skin/CMakeLists.txt:9: source skin/samples/make.py of nuv_skin: nuv_skin, no test or tool, uses a test or tool part of skin/"),
    ("a build step above depending on the samples' maker passes",
     {"skin/samples/make.py": "", "control/CMakeLists.txt": "add_custom_command(OUTPUT s DEPENDS ../skin/samples/make.py)\n"},
     None),
    ("generator expressions, unknown variables and third-party links are skipped",
     {"skin/CMakeLists.txt": "target_include_directories(nuv_skin PRIVATE $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/control>\n"
                             "  ${NUV_DEPS_DIR}/control)\ntarget_link_libraries(nuv_skin PRIVATE nuv_expat ZLIB::ZLIB)\n"},
     None),
]


def plant(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "a", encoding="utf-8") as f:
            f.write(text)


def main():
    failed = 0
    for case, planted, wanted in CASES:
        with tempfile.TemporaryDirectory() as root:
            plant(root, CLEAN)
            plant(root, planted)
            faults = check_layering.check(root)
        seen = (not faults) if wanted is None else (len(faults) == 1 and faults[0].startswith(wanted))
        print("%s: %s" % ("ok" if seen else "FAIL", case))
        if not seen:
            failed += 1
            print("  expected: %s" % (wanted or "no fault"))
            for fault in faults or ["no fault"]:
                print("  got:      %s" % fault)
    print("layering self-test: %d of %d cases as expected" % (len(CASES) - failed, len(CASES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
