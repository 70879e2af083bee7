/*
 * Translates a preset name into control settings and, separately, into a registry key name. For
 * the settings, the parsed speaker and content numbers are looked up as value names in the AURGLOB
 * catalogue, and the same two numbers choose the technology. Results go only into the caller's
 * batch or keyName.
 */
#include "NuvPresetControls.h"

#include "NuvPresetNames.h"
#include "NuvTechCatalogue.h"
#include "NuvTechStringsWrapper.h"

namespace
{
// The AURGLOB controls by index in its catalogue.
constexpr int32_t kSpeakerTypeIndex = 1;
constexpr int32_t kContentTypeIndex = 2;

// These numbers also index the catalogue's value names, so they must keep to its order.
constexpr int32_t kSpeakerHeadphone = 2;
constexpr int32_t kSpeakerInternalSurround = 4;
constexpr int32_t kContentMovie = 1;
constexpr int32_t kContentMusic = 2;
constexpr int32_t kContentGame = 3;
constexpr int32_t kContentVoice = 4;

// Null when the content chooses no technology (Custom, 3D, none).
const char* TechnologyFor(int32_t speaker, int32_t content)
{
    switch (content)
    {
    case kContentMovie:
    case kContentGame: return speaker == kSpeakerHeadphone ? "AURGLOB-RDHP" : "AURGLOB-AMHD";
    // Music on speaker 4 gives AURGLOB-AMHD, on speaker 2 AURGLOB-ZYRAHD.
    case kContentMusic: return speaker == kSpeakerInternalSurround ? "AURGLOB-AMHD" : "AURGLOB-ZYRAHD";
    case kContentVoice: return "AURGLOB-AURVOICE";
    default: return nullptr;
    }
}

void AppendEnumValue(const INuvTechStringsWrapper& aurglob, int32_t control, int32_t value,
                     NuvUTSControlSettings& batch)
{
    NuvStringList names;
    // An out-of-range value adds nothing: with five names, 4 is appended and 5 is skipped. The
    // negative test matters because value is cast to size_t below.
    if (value < 0 || value >= aurglob.GetEnumValueNames(control, names))
        return;
    NuvStringList controls;
    aurglob.GetControlNames(controls);
    batch.push_back(NuvUTSControlValue(controls[static_cast<size_t>(control)], names[static_cast<size_t>(value)]));
}
} // namespace

bool ApplyPresetToControls(const std::string& name, NuvUTSControlSettings& batch, bool withTechnology)
{
    int32_t speaker = 6, content = 6;
    bool isDefault = false, isUser = false;
    std::string rest;
    if (!ParsePresetName(name, speaker, content, isDefault, isUser, rest))
        return false;
    const NuvTechStringsWrapperBase aurglob(NuvTech::AURGLOB);
    AppendEnumValue(aurglob, kSpeakerTypeIndex, speaker, batch);
    AppendEnumValue(aurglob, kContentTypeIndex, content, batch);
    // Content without a technology adds no third control, yet the call still succeeds.
    if (withTechnology)
        if (const char* technology = TechnologyFor(speaker, content))
            batch.push_back(NuvUTSControlValue("AURGLOB-Technology Type", technology));
    return true;
}

bool MakePresetKeyName(const std::string& name, std::wstring& keyName)
{
    // A zero byte would cut the name short: another preset's key.
    if (name.empty() || name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    // Empty when the name is not UTF-8.
    std::wstring wide = Utf8ToWide(name);
    if (wide.empty())
        return false;
    // Written only after every check has passed, so a refused name leaves the caller's text alone.
    keyName = std::move(wide);
    return true;
}
