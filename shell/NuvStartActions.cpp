#include "NuvStartActions.h"

#include <windows.h>

#include <string>

#include "NuvAtomicFile.h"
#include "NuvAurelPreferences.h"
#include "NuvPrintText.h"
#include "NuvSettingsManager.h"
#include "NuvTuningTable.h"
#include "NuvWindowMessageFilter.h"

bool ExtractArchiveEntry(INuvSkinningSource* source, const std::wstring& entryName, NuvSettingsManager& store)
{
    std::wstring folder;
    if (!NuvAurelPreferences::Instance().GetFolder(folder))
        return false;
    const std::wstring path = folder + L"\\" + entryName;
    int32_t size = 0;
    if (source && source->ReadFile(entryName.c_str(), size, nullptr) && size >= 0 && size <= kMaxSettingsEntryBytes)
    {
        std::string bytes(static_cast<size_t>(size), '\0');
        int32_t capacity = size;
        // Written whole or not at all: a failed copy keeps the earlier one,
        // which is loaded below.
        if (source->ReadFile(entryName.c_str(), capacity, bytes.data()) && capacity == size)
            (void)nuv::WriteFileAtomically(path, bytes);
    }
    return store.Load(nuv::ToUtf8(path));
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
