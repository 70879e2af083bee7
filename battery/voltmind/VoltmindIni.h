#pragma once
// Voltmind.ini: the last charge mode the program saw, shared by every user
// of the machine, so that a change made while the program was not looking
// (during suspend, or by another user) is noticed. Section "VoltmindMode",
// key "Status": "1" Smart, "0" Full. The library's answer always decides the
// mode; the file is only compared with it.

#include <string>

namespace nuv::voltmind
{
// The common application-data folder, or empty when the shell does not
// know it.
std::wstring CommonAppDataFolder();

// Whether the file exists (a file-status query); false for an empty path.
bool IniFileExists(const std::wstring& path);
// Creates the file empty, never truncating one that exists; traces
// "create ok" or "create error".
bool CreateIniFile(const std::wstring& path);
// The "Status" value, -1 when the file or the key is missing.
int ReadIniStatus(const std::wstring& path);
// Writes the status as decimal text, but only into a file that exists: a
// missing file is created at start-up only.
bool WriteModeToIni(const std::wstring& path, int status);
} // namespace nuv::voltmind
