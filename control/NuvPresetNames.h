#pragma once
// Preset names and the small per-pair lists the preset menus are built from.
//
// A preset name carries its place in the grid of speaker and content types: a
// speaker word, an underscore, a content word, and a tail such as "_Default"
// (the product's preset of the pair) or "_User" (the user's variant of it):
// Internal_Music_User, Headphone_Movie_Default. The indices are the value
// indices of "AURGLOB-Speaker Type" and "AURGLOB-Content Type"; 6 means none.
//
// No Windows header here, so the rules also build natively.

#include <cstdint>
#include <string>
#include <vector>

class INuvSkinningSource;

constexpr int32_t kNuvNoSpeaker = 6;
constexpr int32_t kNuvNoContent = 6;

// The presets of one speaker and content pair in the order added, with the
// entry the user chose and the ones added as the pair's default and user preset.
class NuvPresetList
{
public:
    struct Entry
    {
        std::string presetId;
        std::wstring displayName;
    };

    NuvPresetList() = default;
    NuvPresetList(const NuvPresetList&) = default;
    NuvPresetList& operator=(const NuvPresetList&) = default;
    virtual ~NuvPresetList() = default;

    // Appends an entry and returns its index, which becomes the user index and
    // or the default index as flagged.
    int32_t Add(const std::string& presetId, const std::wstring& displayName, bool isUser, bool isDefault);
    // An existing index becomes current (true); -1 clears the choice (true).
    // Anything else clears it and gives false, so a stale index read back from
    // the preferences lets the panel fall back to the pair's default.
    bool Select(int32_t index);
    // -1 reads the current entry; an index that names no entry gives "".
    std::string GetPresetId(int32_t index = -1) const;
    std::wstring GetDisplayName(int32_t index = -1) const;

    int32_t GetCurrentIndex() const { return m_current; }
    int32_t GetDefaultIndex() const { return m_defaultIndex; }
    int32_t GetUserIndex() const { return m_userIndex; }
    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }

private:
    const Entry* EntryAt(int32_t index) const;

    std::vector<Entry> m_entries;
    int32_t m_current = -1;
    int32_t m_defaultIndex = -1;
    int32_t m_userIndex = -1;
};

// Reads the speaker word and then the content words at the front of name.
// isDefault and isUser tell whether "_Default" or "_User" occurs anywhere in
// it; rest is what follows the words. True when a speaker word was found:
// Internal_Music_User gives 1, 2, user, "User"; Internal_Music gives 1 and no
// content ("Music_" needs its underscore); Music_Internal gives false.
bool ParsePresetName(const std::string& name, int32_t& speaker, int32_t& content, bool& isDefault, bool& isUser,
                     std::string& rest);

// The text a menu shows for a preset (id in UTF-8): the skin item named like
// the id, else for a user preset the localised "GlobalString_UserPreset",
// else the part after the last underscore, else the whole id. The first of
// these that is not empty wins; an empty id leaves out as it was.
void GetPresetDisplayName(const std::string& id, std::wstring& out, INuvSkinningSource* skin);

// Builds speaker word + content word + "_User" or "_Default":
// (1, 1, no, yes) gives Internal_Movie_Default. Without either flag out keeps
// what it held as the tail. An index outside 0-5 adds no word; false when the
// speaker word is missing.
bool MakePresetName(int32_t speaker, int32_t content, bool isUser, bool isDefault, std::string& out);
