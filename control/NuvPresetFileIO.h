#pragma once
// The file layer under the preset stores: preset list files on disk. Paths are
// UTF-8 and widened here, so folders with names outside the ANSI code page work.
// The header stays free of Windows headers; only its implementation calls Win32.

#include <cstdint>
#include <string>

#include "NuvPresetListFile.h"

// Replaces the file atomically: a temporary beside it, every write, the flush
// and the close checked, then moved over the target. On failure the old file is
// untouched and no temporary is left; false.
[[nodiscard]] bool WritePresetFile(const NuvXMLPresetFile& store, const std::string& path);

// Reads the whole file and reports records as ParsePresetList does. False when
// the file cannot be read or does not parse; *mustKeep (when given) is then
// set unless the file or its folder is simply not there. A file that is there
// but gave nothing (damaged, held open without sharing by a scanner or a
// backup, closed to this user) may hold presets the user saved.
[[nodiscard]] bool ReadPresetFile(const std::string& path, int32_t wanted, INuvPresetListLoader& loader,
                                  bool* mustKeep = nullptr);

// Copies the file to "<path>.bad" (replacing an older copy). True when the copy
// exists afterwards or there is no file to keep; false when a file is there
// and its copy could not be made (also when it still cannot be read).
[[nodiscard]] bool KeepBrokenPresetFile(const std::string& path);

// True when a preset file at path can be saved (through its temporary) and,
// when broken, kept aside (as "<path>.bad") within Windows' path limit, so a
// path that fails here is refused before the user changes anything.
[[nodiscard]] bool PresetFilePathFits(const std::string& path);

// A failed write, with who tried and where, for the debugger output.
void TracePresetFileWriteFailure(const char* who, const std::string& path);
