/*
 * Maps speaker and content indexes to preset keys, preset names, technology texts and preference
 * names, and maps hive texts back to indexes. One formula ties the keys together, speaker + 6 *
 * content, so each content owns a run of six keys. The lookups work from fixed tables and keep no
 * changing state.
 */
#include "NuvPanelSelection.h"

#include <map>

// Keys are unique only for speakers 0 to 5: speaker 6 with content 0 would share key 6 with
// speaker 0 and content 1. A negative content shares its keys with content 0.
int32_t PresetKey(int32_t speaker, int32_t content)
{
    return content < 0 ? speaker : speaker + 6 * content;
}

bool MakeUserPresetName(int32_t speaker, int32_t content, std::string& out)
{
    static const char* const kContents[] = {"_Custom", "_Movie", "_Music", "_Game", "_Voice", "_3D"};
    static const char* const kSpeakers[] = {"Custom", "Internal", "Headphone", "External", "InternalSurround",
                                            "ExternalSurround"};
    // The name grows from its end, each part inserted in front: "_User", "_Music_User",
    // "Internal_Music_User". A content outside 0 to 5 is left out without failing.
    out = "_User";
    if (content >= 0 && content <= 5)
        out.insert(0, kContents[content]);
    if (speaker < 0 || speaker > 5)
        return false;
    out.insert(0, kSpeakers[speaker]);
    return true;
}

const char* TechnologyBySelection(int32_t speaker, int32_t content)
{
    // Built once for the process; the pairs not listed stay AMHD.
    static const std::map<std::pair<int32_t, int32_t>, const char*> kTable = {
        {{1, 1}, "AURGLOB-AMHD"},   {{1, 2}, "AURGLOB-ZYRAHD"}, {{1, 3}, "AURGLOB-AMHD"},
        {{1, 5}, "AURGLOB-RC3D"},   {{2, 1}, "AURGLOB-RDHP"},   {{2, 2}, "AURGLOB-ZYRAHD"},
        {{2, 3}, "AURGLOB-RDHP"},   {{2, 5}, "AURGLOB-RDHP"},   {{3, 1}, "AURGLOB-AMHD"},
        {{3, 2}, "AURGLOB-ZYRAHD"}, {{3, 3}, "AURGLOB-AMHD"},   {{3, 5}, "AURGLOB-AMHD"},
        {{4, 1}, "AURGLOB-AMHD"},   {{4, 2}, "AURGLOB-AMHD"},   {{4, 3}, "AURGLOB-AMHD"},
        {{4, 5}, "AURGLOB-AMHD"},
    };
    const auto found = kTable.find({speaker, content});
    return found == kTable.end() ? "AURGLOB-AMHD" : found->second;
}

const wchar_t* SoundSelectionName(int32_t key)
{
    // The cases are results of PresetKey written out, such as 34 = 4 + 6 * 5, so a change to that
    // formula must be matched here.
    switch (key)
    {
    case 13: return L"SEL_MUSIC_INT";
    case 16: return L"SEL_MUSIC_INT_SURR";
    case 15: return L"SEL_MUSIC_EXT";
    case 14: return L"SEL_MUSIC_HP";
    case 7: return L"SEL_MOVIE_INT";
    case 10: return L"SEL_MOVIE_INT_SURR";
    case 9: return L"SEL_MOVIE_EXT";
    case 8: return L"SEL_MOVIE_HP";
    case 19: return L"SEL_GAME_INT";
    case 22: return L"SEL_GAME_INT_SURR";
    case 21: return L"SEL_GAME_EXT";
    case 20: return L"SEL_GAME_HP";
    case 31: return L"SEL_3D_INT";
    case 34: return L"SEL_3D_INT_SURR";
    case 33: return L"SEL_3D_EXT";
    case 32: return L"SEL_3D_HP";
    default: return nullptr;
    }
}

int32_t SpeakerIndexFromText(const std::string& text)
{
    // The match is exact, including case and the prefix. No text yields 0, the Custom index.
    if (text == "AURGLOB-Internal")
        return 1;
    if (text == "AURGLOB-Headphone")
        return 2;
    if (text == "AURGLOB-External")
        return 3;
    if (text == "AURGLOB-Internal Surround")
        return 4;
    if (text == "AURGLOB-External Surround")
        return 5;
    return -1;
}

int32_t ContentIndexFromText(const std::string& text)
{
    if (text == "AURGLOB-Movie")
        return 1;
    if (text == "AURGLOB-Music")
        return 2;
    if (text == "AURGLOB-Game")
        return 3;
    if (text == "AURGLOB-Voice")
        return 4;
    if (text == "AURGLOB-3D")
        return 5;
    return -1;
}

namespace
{
int32_t IndexOf(const NuvUTSControlValue& value, int32_t (*fromText)(const std::string&))
{
    if (value.IsText())
    {
        const int32_t index = fromText(value.m_textValue);
        if (index >= 0)
            return index;
    }
    // Reached for an unknown text too. The integer is not range checked, so callers can receive an
    // index outside the grid.
    return value.m_intValue;
}
} // namespace

int32_t SpeakerIndexOf(const NuvUTSControlValue& value)
{
    return IndexOf(value, SpeakerIndexFromText);
}

int32_t ContentIndexOf(const NuvUTSControlValue& value)
{
    return IndexOf(value, ContentIndexFromText);
}
