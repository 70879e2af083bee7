/*
 * Chooses which main panel class serves a list of audio devices and supplies the behaviour in
 * which the variants differ from the plain panel. CreateAuSoundPanel tries the device matcher
 * first, then an installer value, and otherwise returns the plain panel. The DAV panel's overrides
 * work on a speaker and content pair: a registry record chosen by speaker supplies the content,
 * and the rule for the pair decides a processing hold and the drawer. m_rulePair holds the pair
 * last decided for, so showing the same pair again does not override a later choice by the user.
 */
#include "NuvAuSoundVariants.h"

#include <wrl/client.h>

#include <string>
#include <vector>

#include "NuvEndpointStore.h"
#include "NuvListPanelEndpoints.h"
#include "NuvPanelMessages.h"
#include "NuvTechStringsWrapper.h"
#include "NuvUTSControlHive.h"

namespace
{
constexpr const char* kGlobalEnable = "AURGLOB-Global Enable";
constexpr const char* kContentType = "AURGLOB-Content Type";
constexpr const char* kGame = "AURGLOB-Game";

// Set on endpoints of the codec maker's device by its driver package.
constexpr PROPERTYKEY kCalvixDeviceKey = {
    {0x7517ECA0, 0x00B3, 0x42A4, {0xBA, 0xBF, 0xDD, 0xB5, 0xB0, 0x69, 0xC2, 0x90}}, 0};
// Written by the installer: 5 selects the DAV panel.
constexpr const wchar_t* kApoKey = L"Software\\Nuv Labs\\APO";
constexpr const wchar_t* kPanelVariantValue = L"{57575026-BA8B-4E5D-A621-8C4BE1AAA21D},1";
constexpr DWORD kDavVariant = 5;

// The key is volatile, so the content remembered for headphones is gone once the user's registry
// hive is unloaded. The option counts only when the key is created: opening an existing key
// ignores it.
const ContentPreference kHeadphonePreference{HKEY_CURRENT_USER, L"Software\\Nuv Labs\\Volatile",
                                             L"OASLNM_HP_ContentPref", REG_OPTION_VOLATILE, kGame};
// Shares its key with the external record below; the separate value names keep the two from
// overwriting each other.
const ContentPreference kInternalPreference{HKEY_CURRENT_USER, L"Software\\Nuv Labs\\APO", L"OASLNM_Int_ContentPref",
                                            REG_OPTION_NON_VOLATILE, kGame};
const ContentPreference kExternalPreference{HKEY_CURRENT_USER, L"Software\\Nuv Labs\\APO", L"OASLNM_Ext_ContentPref",
                                            REG_OPTION_NON_VOLATILE, kGame};

NuvEndpointPropertyReader& PropertyReader()
{
    // Built on first use, so a setter called during static initialisation still finds a
    // constructed object. Callers get a reference because SetEndpointPropertyReader assigns
    // through it.
    static NuvEndpointPropertyReader reader;
    return reader;
}

bool ReadProperty(const NuvEndpointInfo& endpoint, const PROPERTYKEY& key, PROPVARIANT& value)
{
    // An empty std::function tests false, which is how setting null brings back the endpoint's own
    // store.
    if (PropertyReader())
        return PropertyReader()(endpoint, key, value);
    return NuvReadEndpointProperty(endpoint, key, value);
}

// Whether text is one of the content types the catalogue knows.
bool IsContentType(const std::string& text)
{
    NuvTechStringsWrapper_AurelGlobal global;
    TechControlDescriptor descriptor;
    // Without the descriptor no text is accepted, so LoadContentPreference keeps its default.
    if (!global.GetDescriptorByName(kContentType, descriptor))
        return false;
    NuvStringList names;
    global.GetEnumValueNames(descriptor.index, names);
    return names.Contains(text);
}
} // namespace

// ---- The codec maker's device.

bool NuvReadEndpointProperty(const NuvEndpointInfo& endpoint, const PROPERTYKEY& key, PROPVARIANT& value)
{
    if (!endpoint.m_device)
        return false;
    Microsoft::WRL::ComPtr<IPropertyStore> store;
    if (FAILED(endpoint.m_device->OpenPropertyStore(STGM_READ, &store)) || !store)
        return false;
    // Success does not prove that the property exists: a store answers for a key it lacks with
    // VT_EMPTY, which is why Matches tests the type as well.
    return SUCCEEDED(store->GetValue(key, &value));
}

void SetEndpointPropertyReader(NuvEndpointPropertyReader reader)
{
    PropertyReader() = std::move(reader);
}

bool NuvCustomDeviceCalvix::Matches(const NuvAudioDeviceEntry& entry)
{
    // Moves from -1, not yet tested, to 0, tested without a match. Clearing it here keeps an
    // earlier call's match out of this result.
    m_matchState = 0;
    if (entry.m_id.vt != VT_BSTR || !entry.m_id.bstrVal)
        return IsMatched();
    std::vector<NuvEndpointInfo> endpoints;
    NuvListPanelEndpoints(endpoints, true, NuvGuidText());
    for (const NuvEndpointInfo& endpoint : endpoints)
    {
        // GUID text may differ in the case of its hex digits, so the comparison ignores case.
        if (::_wcsicmp(entry.m_id.bstrVal, endpoint.m_endpointGuid.GetText().c_str()) != 0)
            continue;
        // Declared inside the loop so that each endpoint starts with an empty value and releases
        // it before the next one.
        nuv::ScopedPropVariant value;
        // Presence alone counts: a stored zero or false matches too. When the property is absent
        // or unreadable, the hardware id in the interface name decides. No branch resets the state
        // to 0, so one match survives the remaining endpoints.
        if (ReadProperty(endpoint, kCalvixDeviceKey, *value.Receive()) && value.Get().vt != VT_EMPTY)
            m_matchState = 1;
        else if (endpoint.m_secondInterfaceName.find(L"VEN_CAFE&DEV_0269") != std::wstring::npos)
            m_matchState = 1;
    }
    return IsMatched();
}

bool NuvCalvixAuSoundPanel::Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId)
{
    // The base must create the window first; the buttons are disabled only when that succeeded.
    // Any unlock mode other than None leaves them as the base set them.
    const bool result = NuvAuSoundMainPanel::Create(instance, parent, style, exStyle, iconId);
    if (result && GetSpeakerUnlockMode() == NuvSpeakerUnlockMode::None)
        for (NuvSkinnableButton* button : {&m_headphones, &m_external, &m_internal})
            button->SetStateFlag(SkinStateDisabled, true);
    return result;
}

// ---- Zyra HD.

void NuvCustomZYRAHDPanel::SelectTechnology()
{
    if (!m_audioSystem)
        return;
    SendValue(NuvUTSControlValue("AURGLOB-Technology Type", "AURGLOB-ZYRAHD"), HiveFace());
}

// ---- The content preferences.

const ContentPreference& FindContentPreference(const std::string& speaker)
{
    // The match is exact. Both external types share one record, so content saved under one comes
    // back under the other. Any other text, an empty one included, gets the internal record.
    if (speaker == "AURGLOB-Headphone")
        return kHeadphonePreference;
    if (speaker == "AURGLOB-External" || speaker == "AURGLOB-External Surround")
        return kExternalPreference;
    return kInternalPreference;
}

bool SaveContentPreference(const NuvPanelSelection& selection)
{
    const ContentPreference& record = FindContentPreference(selection.first);
    nuv::ScopedRegKey key;
    if (::RegCreateKeyExW(record.root, record.key, 0, nullptr, record.option, KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                          nullptr, key.Receive(), nullptr) != ERROR_SUCCESS)
        return false;
    const std::wstring text = Utf8ToWide(selection.second);
    // The size is in bytes and includes the terminator: "AURGLOB-Game" has 12 characters, so (12 +
    // 1) * 2 = 26 bytes are written.
    return ::RegSetValueExW(key.Get(), record.valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool LoadContentPreference(NuvPanelSelection& selection)
{
    const ContentPreference& record = FindContentPreference(selection.first);
    // Set before anything can fail, so every return below, even a false one, leaves usable content
    // in the pair.
    selection.second = record.defaultContent;
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(record.root, record.key, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return true;
    DWORD type = 0;
    DWORD size = 0;
    // With no buffer this call reports only type and size. A missing value is the normal state
    // before the first save, hence true.
    if (::RegQueryValueExW(key.Get(), record.valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return true;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return false;
    // Any program can write the value: one wide character more than the
    // stored bytes fill, zeroed, keeps an unterminated or odd-sized text
    // terminated.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    // Holds the byte count of the first query. If the value has grown beyond it since, the second
    // query fails and the default stays.
    DWORD read = size;
    if (::RegQueryValueExW(key.Get(), record.valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                           &read) != ERROR_SUCCESS)
        return false;
    // An odd size can reach into the last element: 27 bytes give 27 / 2 + 1 = 14 elements, and the
    // 27th byte lands in the 14th. Building the string from the pointer then stops at the first
    // zero and drops the stored terminator, which would otherwise spoil the name comparison.
    buffer.back() = L'\0';
    const std::string text = WideToUtf8(std::wstring(buffer.data()));
    // Only a content type counts; anything else is as if nothing were stored.
    if (IsContentType(text))
        selection.second = text;
    return true;
}

// ---- DAV.

bool NuvAuSoundMainDAVPanel::OnContentChanged(NuvPanelSelection& selection)
{
    // The result is ignored: a failed write costs only the memory of this content. The pair itself
    // is not changed here, hence false.
    SaveContentPreference(selection);
    return false;
}

bool NuvAuSoundMainDAVPanel::OnSpeakerChanged(NuvPanelSelection& selection)
{
    // Copied before the load replaces it, so the return value tells whether the content changed.
    // With nothing stored for the new speaker, a pair holding other content becomes "AURGLOB-Game"
    // and the result is true.
    const std::string remembered = selection.second;
    NuvAuSoundMainPanel::OnSpeakerChanged(selection);
    LoadContentPreference(selection);
    return selection.second != remembered;
}

void NuvAuSoundMainDAVPanel::ShowContent(const NuvPanelSelection& selection)
{
    NuvAuSoundMainPanel::ShowContent(selection);
    UpdateForSelection(selection);
}

void NuvAuSoundMainDAVPanel::ShowSpeaker(const NuvPanelSelection& selection)
{
    NuvAuSoundMainPanel::ShowSpeaker(selection);
    UpdateForSelection(selection);
}

void NuvAuSoundMainDAVPanel::SetStandby(NuvProcessingHold reason, bool on)
{
    // Asked before the base call below, which changes the standby state this depends on.
    const bool ends = !on && m_standby.EndsWith(reason);
    NuvPanelSelection selection;
    if (ends)
    {
        // Held before standby lets go, so processing does not flash on.
        GetSelection(selection);
        // Sets or clears the hold but makes no ask, and m_rulePair stays untouched, so the end of
        // standby does not count as a change of pair.
        m_standby.Switch().SetHold(NuvProcessingHold::PairRule,
                                   NuvDavPairRuleOf(selection.first, selection.second).globalEnable == 0);
    }
    NuvAuSoundMainPanel::SetStandby(reason, on);
    if (ends)
        RestrictDrawer(selection);
}

void NuvAuSoundMainDAVPanel::OnEndpointChanged()
{
    // Before the first display the first pair shown decides, as at a start.
    if (!m_rulePair)
    {
        NuvAuSoundMainPanel::OnEndpointChanged();
        return;
    }
    // The back end reads the new endpoint already: the hive's pair is its own.
    NuvPanelSelection selection = *m_rulePair;
    GetSelection(selection);
    // Recorded without going through UpdateForSelection: when this pair is shown next it is no
    // change, so its switch-on is not asked for.
    m_rulePair = selection;
    m_standby.Switch().OnEndpointChanged(m_devices.CurrentIdText(),
                                         NuvDavPairRuleOf(selection.first, selection.second).globalEnable == 0);
}

void NuvAuSoundMainDAVPanel::UpdateForSelection(const NuvPanelSelection& selection)
{
    // An empty optional differs from every pair, so the first display always enters. When
    // ShowContent and ShowSpeaker report the same pair in turn, the second call skips this block.
    if (m_rulePair != selection)
    {
        // Its switch-off is a hold that the next ask ends, and holds from the
        // first pair shown on; its switch-on is an ask, as a click of Power,
        // made at a change only: the first pair is where the user left it.
        const bool first = !m_rulePair;
        m_rulePair = selection;
        if (NuvDavPairRuleOf(selection.first, selection.second).globalEnable == 0)
            m_standby.Switch().SetHold(NuvProcessingHold::PairRule, true);
        else if (!first)
            m_standby.Switch().Ask(true);
    }
    // Outside the change test on purpose of the rule: unlike processing, the drawer's restriction
    // is applied again at each display.
    RestrictDrawer(selection);
}

void NuvAuSoundMainDAVPanel::RestrictDrawer(const NuvPanelSelection& selection)
{
    const bool restricted = NuvDavPairRuleOf(selection.first, selection.second).drawerRestricted;
    if (restricted)
    {
        // The drawer is closed before its button is disabled, so it is not left open behind a dead
        // button.
        m_advanced->CloseDrawer();
        m_advancedButton.SetStateFlag(SkinStateDisabled, true);
    }
    else
    {
        m_advancedButton.ClearStateFlag(SkinStateDisabled, true);
    }
    SetItemDisabled(L"Advanced Button", restricted);
}

LRESULT NuvAuSoundMainDAVPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = NuvAuSoundMainPanel::WindowProc(message, wParam, lParam);
    if (message == NUVPM_SETGLOBALENABLE)
        // Any process of the desktop can post the message: only 0 and 1
        // reach the device.
        SendValue(NuvUTSControlValue(kGlobalEnable, wParam != 0 ? 1 : 0), HiveFace());
    return result;
}

// ---- The maker.

std::unique_ptr<NuvAuSoundMainPanel> CreateAuSoundPanel(const std::vector<NuvAudioDeviceEntry>& devices)
{
    // A fresh matcher for each device keeps results apart. The first match wins and outranks the
    // installer's choice, which is then not even read.
    for (const NuvAudioDeviceEntry& device : devices)
        if (NuvCustomDeviceCalvix().Matches(device))
            return std::make_unique<NuvCalvixAuSoundPanel>();

    DWORD variant = 0;
    if (NuvReadRegistryDword(HKEY_LOCAL_MACHINE, kApoKey, kPanelVariantValue, variant) && variant == kDavVariant)
    {
        auto panel = std::make_unique<NuvAuSoundMainDAVPanel>();
        NuvPanelSelection selection;
        panel->GetSelection(selection);
        // Stores the pair in use at creation, replacing what was remembered for that speaker, so a
        // later return to the speaker restores this content.
        SaveContentPreference(selection);
        return panel;
    }
    return std::make_unique<NuvAuSoundMainPanel>(kNuvSoundWindowClass);
}
