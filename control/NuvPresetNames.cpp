/*
 * Maps preset names to their place in the speaker and content grid and back, finds the text a menu
 * shows for them, and keeps the ordered list behind such a menu. ParsePresetName and
 * MakePresetName use separate word tables that share one index order, so a change to one table
 * must be made in its partner too.
 */
#include "NuvPresetNames.h"

#include "INuvSkinningSource.h"
#include "NuvStringHandler.h"
#include "NuvUTSControl.h"

namespace
{
// By speaker and content index, as the names spell them.
const char* const kSpeakerPrefixes[] = {"Custom_", "Internal_", "Headphone_", "External_", "InternalSurround_",
                                        "ExternalSurround_"};
const char* const kContentPrefixes[] = {"Custom_", "Movie_", "Music_", "Game_", "Voice_", "3D_"};

const char* const kSpeakerWords[] = {"Custom", "Internal", "Headphone", "External", "InternalSurround",
                                     "ExternalSurround"};
const char* const kContentWords[] = {"_Custom", "_Movie", "_Music", "_Game", "_Voice", "_3D"};

bool IsGridIndex(int32_t index)
{
    return index >= 0 && index < 6;
}

// position must not lie beyond the end of name, or compare throws; this holds because position
// moves past matched text alone.
bool TakePrefix(const std::string& name, size_t& position, const char* prefix)
{
    if (name.compare(position, std::char_traits<char>::length(prefix), prefix) != 0)
        return false;
    position += std::char_traits<char>::length(prefix);
    return true;
}
} // namespace

int32_t NuvPresetList::Add(const std::string& presetId, const std::wstring& displayName, bool isUser, bool isDefault)
{
    m_entries.push_back({presetId, displayName});
    const int32_t index = static_cast<int32_t>(m_entries.size()) - 1;
    if (isUser)
        m_userIndex = index;
    if (isDefault)
        m_defaultIndex = index;
    return index;
}

bool NuvPresetList::Select(int32_t index)
{
    if (index >= -1 && index < GetCount())
    {
        m_current = index;
        return true;
    }
    m_current = -1;
    return false;
}

const NuvPresetList::Entry* NuvPresetList::EntryAt(int32_t index) const
{
    // -1 stands for the current entry; with no choice made it stays -1 and the range check below
    // gives null.
    if (index == -1)
        index = m_current;
    if (index < 0 || index >= GetCount())
        return nullptr;
    return &m_entries[static_cast<size_t>(index)];
}

std::string NuvPresetList::GetPresetId(int32_t index) const
{
    const Entry* entry = EntryAt(index);
    return entry ? entry->presetId : std::string();
}

std::wstring NuvPresetList::GetDisplayName(int32_t index) const
{
    const Entry* entry = EntryAt(index);
    return entry ? entry->displayName : std::wstring();
}

bool ParsePresetName(const std::string& name, int32_t& speaker, int32_t& content, bool& isDefault, bool& isUser,
                     std::string& rest)
{
    speaker = kNuvNoSpeaker;
    content = kNuvNoContent;
    // Searched in the whole name, because the content prefix takes the underscore of the tail:
    // after Internal_Music_ just "User" is left.
    isDefault = name.find("_Default") != std::string::npos;
    isUser = name.find("_User") != std::string::npos;

    // Every word is tried once, in index order, at the position the earlier
    // matches left: "InternalSurround_" is not taken for "Internal_".
    size_t position = 0;
    for (int32_t s = 0; s < 6; ++s)
    {
        if (!TakePrefix(name, position, kSpeakerPrefixes[s]))
            continue;
        speaker = s;
        for (int32_t c = 0; c < 6; ++c)
        {
            // No break on a match, so the last one wins: Internal_Movie_Music_Default gives
            // content 2 and the rest "Default".
            if (TakePrefix(name, position, kContentPrefixes[c]))
                content = c;
        }
    }
    rest = name.substr(position);
    return speaker != kNuvNoSpeaker;
}

void GetPresetDisplayName(const std::string& id, std::wstring& out, INuvSkinningSource* skin)
{
    if (id.empty())
        return;
    const std::wstring wideId = Utf8ToWide(id);
    INuvSkinningItem* item = nullptr;
    if (skin && skin->FindItem(wideId.c_str(), item) && item)
    {
        const wchar_t* text = item->GetText();
        out = text ? text : L"";
    }
    // Each fallback runs only while out is empty, so text the caller left in out stays when the
    // skin has no item.
    if (out.empty() && wideId.find(L"_User") != std::wstring::npos)
        out = NuvStringHandler::Instance().GetString(L"GlobalString_UserPreset");
    if (out.empty())
    {
        // Internal_Music_Default gives "Default"; an id ending in an underscore gives nothing and
        // falls through to the whole id.
        const size_t underscore = wideId.rfind(L'_');
        if (underscore != std::wstring::npos)
            out = wideId.substr(underscore + 1);
    }
    if (out.empty())
        out = wideId;
}

bool MakePresetName(int32_t speaker, int32_t content, bool isUser, bool isDefault, std::string& out)
{
    // Built from the tail by inserting at the front: (1, 2, user) goes from _User to _Music_User
    // to Internal_Music_User. The user flag wins over the default flag.
    if (isUser)
        out = "_User";
    else if (isDefault)
        out = "_Default";
    if (IsGridIndex(content))
        out.insert(0, kContentWords[content]);
    if (!IsGridIndex(speaker))
        return false;
    out.insert(0, kSpeakerWords[speaker]);
    return true;
}
