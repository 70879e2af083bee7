#include "NuvStartActions.h"

#include <windows.h>

#include <string>

#include "NuvAtomicFile.h"
#include "NuvAurelPreferences.h"
#include "NuvPrintText.h"
#include "NuvSettingsManager.h"
#include "NuvTuningTable.h"
#include "NuvWindowMessageFilter.h"

namespace
{
// The entry's bytes, when the source has it and it is no larger than a
// settings entry may be.
bool ReadSettingsEntry(INuvSkinningSource* source, const std::wstring& entryName, std::string& bytes)
{
    int32_t size = 0;
    if (!source || !source->ReadFile(entryName.c_str(), size, nullptr) || size < 0 || size > kMaxSettingsEntryBytes)
        return false;
    bytes.assign(static_cast<size_t>(size), '\0');
    int32_t capacity = size;
    return source->ReadFile(entryName.c_str(), capacity, bytes.data()) && capacity == size;
}
} // namespace

bool ExtractArchiveEntry(INuvSkinningSource* source, const std::wstring& entryName, NuvSettingsManager& store)
{
    std::wstring folder;
    if (!NuvAurelPreferences::Instance().GetFolder(folder))
        return false;
    const std::wstring path = folder + L"\\" + entryName;
    // Written whole or not at all: a failed copy keeps the earlier one,
    // which is loaded below.
    std::string bytes;
    if (ReadSettingsEntry(source, entryName, bytes))
        (void)nuv::WriteFileAtomically(path, bytes);
    return store.Load(nuv::ToUtf8(path));
}

bool LoadArchiveEntry(INuvSkinningSource* source, const std::wstring& entryName, NuvSettingsManager& store)
{
    std::string bytes;
    if (!ReadSettingsEntry(source, entryName, bytes))
    {
        store.Clear();
        return false;
    }
    return store.LoadDocument(bytes);
}

bool LoadUserTuning(NuvTuningTable& table, const std::wstring& pattern)
{
    std::wstring folder;
    // Without a folder there is no place for user presets: "\pattern" would
    // be the root of the current drive.
    if (NuvAurelPreferences::Instance().GetFolder(folder))
        table.SetUserFileName(folder + L"\\" + pattern);
    table.Load();
    return true;
}

bool BroadcastShowWindow()
{
    const UINT message = NuvShowWindowMessage();
    return message != 0 && ::PostMessageW(HWND_BROADCAST, message, 1, 0) != FALSE;
}
