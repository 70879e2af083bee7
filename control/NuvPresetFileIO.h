#pragma once
// The file layer under the preset stores: preset list files on disk. Paths are
// UTF-8 and widened here, so folders with names outside the ANSI code page work.
// The header stays free of Windows headers; only its implementation calls Win32.

#include <cstdint>
#include <string>
#include <vector>

#include "NuvPresetListFile.h"

// Replaces the file atomically: a temporary beside it, every write, the flush
// and the close checked, then moved over the target. On failure the old file is
// untouched and no temporary is left; false.
[[nodiscard]] bool WritePresetFile(const NuvXMLPresetFile& store, const std::string& path);

// How a read of a preset file went.
enum class NuvPresetFileRead
{
    Read,
    NotThere,   // the file or its folder is not there: nothing to lose
    Unreadable, // there but kept from this program (held open without sharing
                // by a scanner or a backup, closed to this user): it may hold
                // every preset the user saved
    Damaged     // read, but it does not parse
};

// Reads the whole file and reports records as ParsePresetList does. False when
// the file cannot be read or does not parse; *how (when given) tells which.
// A damaged file has reported the records before its first error, so the
// presets whose end tag comes before it arrive whole.
[[nodiscard]] bool ReadPresetFile(const std::string& path, int32_t wanted, INuvPresetListLoader& loader,
                                  NuvPresetFileRead* how = nullptr);

// Copies the file aside as "<path>.bad", or, when an earlier copy has that
// name, as "<path>.bad2", "<path>.bad3" and on: a kept copy is never
// replaced. True when the copy was made or there is no file to keep; false
// when a file is there and no copy could be made (also when it cannot be
// read, or every name is taken or too long).
[[nodiscard]] bool KeepBrokenPresetFile(const std::string& path);
// The same for the changes waiting beside path ("<path>.unsaved") when they
// are damaged: copied aside under the file's own names, "<path>.bad" or the
// next free numbered one, so every copy fits the path limit of the file.
[[nodiscard]] bool KeepBrokenUnsavedPresetFile(const std::string& path);

// Test seam standing in for a copy aside the system refuses (a full disk, a
// folder closed to the user): asked before each copy with the copy's path; a
// nonzero answer fails that copy with the code. Null removes it.
using KeepBrokenFaultHook = unsigned long (*)(const std::wstring& copy);
void SetKeepBrokenFaultHookForTesting(KeepBrokenFaultHook hook);

// Where a store's changes wait when its file could not be written on the way
// out: "<path>.unsaved", a preset list file of its own that the next load of
// path lays over the file's presets.
std::string UnsavedPresetFilePath(const std::string& path);
// Removes the changes waiting beside path; true when none is left there.
[[nodiscard]] bool RemoveUnsavedPresetFile(const std::string& path);
// True when the file system tells that the file at first was last written
// before the one at second; false when it cannot tell (either file not
// there, no time kept, both written within the same tick).
[[nodiscard]] bool PresetFileWrittenBefore(const std::string& first, const std::string& second);

// True when a preset file at path can be saved (through its temporary) and
// every file written beside it fits Windows' path limit: the last kept copy
// ("<path>.bad999") and the changes that wait ("<path>.unsaved"). A path that
// fails here is refused before the user changes anything.
[[nodiscard]] bool PresetFilePathFits(const std::string& path);

// A failed write, with who tried and where, for the debugger output.
void TracePresetFileWriteFailure(const char* who, const std::string& path);

// The files whose changes could be neither saved nor kept beside them in this
// run, for the way out to tell the user; taking them empties the list. GUI
// thread only.
void NoteUnkeptPresetFile(const std::string& path);
std::vector<std::string> TakeUnkeptPresetFiles();
