#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora from the project's own fixtures.

    make_corpora.py SOURCE_ROOT OUT_DIR

OUT_DIR/<target>/ gets the zip fixtures of the skin tests, the four sample
skins (a trimmed copy of each archive, and their layout, settings,
translation and image entries), the preset files of the control tests, the
kept regression inputs of fuzz/regressions/, and a few hand-made inputs in
the binary form of the targets that read numbers first. Nothing binary is
committed: everything here is made from sources at build time.
"""

import io
import os
import shutil
import struct
import subprocess
import sys
import zipfile


def utf16(*texts):
    return b"".join(t.encode("utf-16-le") + b"\0\0" for t in texts)


def main(root, out):
    work = os.path.join(out, "work")
    os.makedirs(work, exist_ok=True)
    corpora = {}

    def add(target, name, data):
        corpora.setdefault(target, {})[name] = data

    zips = os.path.join(work, "zip-fixtures")
    subprocess.run([sys.executable, os.path.join(root, "skin/testing/fixtures/make_zip_fixtures.py"), zips],
                   check=True, stdout=subprocess.DEVNULL)
    for name in sorted(os.listdir(zips)):
        path = os.path.join(zips, name)
        # The huge fixtures are there to hit the caps; a fuzzer only crawls through them.
        if os.path.isfile(path) and os.path.getsize(path) <= 256 * 1024:
            add("fuzz_zip_reader", name, open(path, "rb").read())

    skins = os.path.join(work, "skins")
    subprocess.run([sys.executable, os.path.join(root, "skin/samples/make_sample_skins.py"), skins],
                   check=True, stdout=subprocess.DEVNULL)
    for archive in sorted(os.listdir(skins)):
        if not archive.endswith(".zip"):
            continue
        base = archive[:-4]
        with zipfile.ZipFile(os.path.join(skins, archive)) as z:
            small = io.BytesIO()
            with zipfile.ZipFile(small, "w", zipfile.ZIP_DEFLATED) as trimmed:
                pngs = 0
                for info in z.infolist():
                    data = z.read(info)
                    if info.filename.endswith(".png"):
                        add("fuzz_skin_values", base + "-" + info.filename, data)
                        if pngs < 2:
                            trimmed.writestr(info, data)
                        pngs += 1
                    elif info.filename.endswith(".txt"):
                        add("fuzz_translation_table", base + "-" + info.filename, data)
                        trimmed.writestr(info, data[:2048])
                    elif info.filename.endswith("_Settings.xml"):
                        add("fuzz_preset_list", base + "-" + info.filename, data)
                        add("fuzz_legacy_presets", base + "-" + info.filename, data)
                    elif info.filename.endswith(".xml"):
                        add("fuzz_skin_layout", base + "-" + info.filename, data)
                        trimmed.writestr(info, data[:2048])
            add("fuzz_zip_reader", "skin-" + archive, small.getvalue())

    presets = os.path.join(root, "control/testing/data")
    for name in sorted(os.listdir(presets)):
        if name.endswith(".xml"):
            data = open(os.path.join(presets, name), "rb").read()
            add("fuzz_preset_list", name, data)
            add("fuzz_legacy_presets", name, data)

    word = lambda v: struct.pack("<I", v & 0xFFFFFFFF)
    for i, (a, b, c, d, e) in enumerate([("50%", "center", "12px", "30px", ""), ("right", "bottom", "10", "-4", ""),
                                         ("-12", "100%", "0px", "x", "")]):
        add("fuzz_placement", "seed%d" % i, word(200) + word(800) + utf16(a) + word(3) + word(4) + utf16(b, c, d))
    for i, (n, t, op) in enumerate([("Visible", "true", "Add"), ("Size", "10", "Subtract"), ("Color", "#FF102030", "Diff"),
                                    ("Alpha", "0.5", "Add"), ("Area", "1,2,30,40", "Add"), ("R", "red", "")]):
        add("fuzz_skin_values", "seed%d" % i, utf16(n, t, op))
    add("fuzz_guid_text", "guid", utf16("{66e88ea2-a239-4e1f-82ff-2f45359aec94}", "{66E88EA2-A239-4E1F-82FF-2F45359AEC94},5"))
    add("fuzz_guid_text", "key", utf16("{00000000-0000-0000-0000-000000000000}", "{1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E},-2"))
    add("fuzz_launcher_arguments", "args", word(9) + utf16("C:\\Temp\\x\\setup.exe", "/s", "/f2C:\\log.txt", "a b", "q\"\\", "-F2"))
    add("fuzz_launcher_arguments", "empty", word(0) + utf16("C:\\T\\", "", "\\\\\"", "\t"))
    add("fuzz_preset_controls", "names", "Headphone_Movie_Cinema_Default".encode() + b"\0" + "Internal_Music_M\u00e9lodie_Default".encode("utf-8"))
    add("fuzz_preset_controls", "odd", b"InternalSurround_Music_\\x_Default\0Voice_\xc3\x28")
    add("fuzz_utf8", "mixed", "Kopfh\u00f6rer_\u6f22 \U0001F3B5".encode("utf-8") + b"\0" + "A\u00e9\u6f22".encode("utf-16-le"))
    add("fuzz_utf8", "broken", b"\xc3\x28\xed\xa0\x80\xf4\x90\x80\x80\0" + b"\x00\xd8\x41\x00")
    add("fuzz_voltmind_ini", "one", utf16("1"))
    add("fuzz_voltmind_ini", "big", utf16("  -2147483649x"))
    for i, (pick, tech, index, raw) in enumerate([(0, 0, 4, 1), (4, 0, 3, 2), (5, 0, 4, 0), (8, 12, 2, 0)]):
        add("fuzz_value_converters", "seed%d" % i,
            bytes([pick, tech, index]) + word(raw) + word(1) + b"Music\0" + bytes([4, 3, 1]) + word(7) + bytes([0]) +
            b"\x01\0\0\0\x64\0\0\0\x02\0\0\0")

    # Kernel targets: numbers first, then the driver's answers (a verdict byte
    # and a word each; see fuzz/KernelFuzzSupport.h).
    answer = lambda v, refuse=False: bytes([1 if refuse else 0]) + word(v)
    for i, (tech, pid, value, w, first, second, s) in enumerate([(1, 4, 1, 3, 0, 0, 0), (10, 13, -12, 0, 1, 5, 1),
                                                                 (4, 21, 100, 9, 2, 3, 0), (15, 8, 0, 0, 0, 0, 1)]):
        add("fuzz_kernel_requests", "seed%d" % i,
            bytes([tech, 1, pid]) + word(value) + word(w) + word(first) + word(second) + bytes([s]) +
            answer(1) + answer(7) + answer(3, True) + answer(2) + answer(1) + answer(1) + answer(1))
    for i, (pick, text) in enumerate([(0, "Music"), (3, "-12dB"), (7, "  +2147483648"), (12, "Headphone"),
                                      (20, "7"), (40, "x1"), (255, "1")]):
        add("fuzz_kernel_translation", "seed%d" % i, bytes([pick]) + text.encode() + b"\0" + answer(2) + answer(10))
    for i, (a, b, s) in enumerate([(0, 1, 0), (2, 3, 1), (100, -6, 0), (-1, 2147483647, 0), (-2147483648, 30, 1)]):
        add("fuzz_kernel_converters", "seed%d" % i,
            word(a) + word(b) + answer(7) + answer(10) + bytes([s, 9]) + answer(1) + answer(5) + answer(10) + answer(0))
    add("fuzz_command_line_text", "switches",
        bytes([3]) + utf16('/s="Z:\\a b\\Skin.zip" /h /t=Z:\\home\\t.xml//p=x ', "Z:\\a b\\Skin.v2.zip"))
    add("fuzz_command_line_text", "plain", bytes([0]) + utf16(' h ', "C:Skin"))
    for i, (x, y, entry, title) in enumerate([(5000, -4000, "nuvcompanion.exe;NuvCompanionWindow", "Aurel Sound"),
                                              (-2147483648, 2147483647, "a.exe;", "..")]):
        add("fuzz_watch_rules", "seed%d" % i,
            word(0) + word(0) + word(1280) + word(1024) + word(520) + word(270) + word(x) + word(y) +
            utf16(entry, title) + bytes([3, 3, 3, 3, 3, 0, 1]))
    sizes = b"\0".join(b"Basquo-%dHz" % hz for hz in (40, 60, 100, 150, 200, 250, 300, 400)) + b"\0"
    add("fuzz_basquo_names", "voice", bytes([8]) + sizes +
        b"\x00Basquo-40Hz\0\x03Basquo-40Hz\0\x01Basquo-60Hz\0\x03Basquo-60Hz\0\x02\0\x80BQ-60Hz\0\x00Basquo-400Hz\0")
    add("fuzz_basquo_names", "short", bytes([2]) + b"A\0A\0\x00A\0\x04\0\x00\0")

    regressions = os.path.join(root, "fuzz/regressions")
    if os.path.isdir(regressions):
        for target in sorted(os.listdir(regressions)):
            folder = os.path.join(regressions, target)
            for name in sorted(os.listdir(folder)):
                add(target, "regression-" + name, open(os.path.join(folder, name), "rb").read())

    for target, files in corpora.items():
        folder = os.path.join(out, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
    shutil.rmtree(work)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
