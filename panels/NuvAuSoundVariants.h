#pragma once
// The Sound edition's main panel classes beside the plain one, and the maker
// that picks one for the endpoints that carry the APO:
// - the Calvix panel, for endpoints on one codec maker's device: its speaker
//   buttons start disabled unless the configuration unlocks them;
// - the DAV panel, chosen at install time: it remembers the content last used
//   per speaker type, switches processing off for game content on speakers
//   other than the internal ones, and keeps the drawer shut for game content
//   and internal speakers;
// - the Zyra HD panel, which always asks for the Zyra HD technology.

#include <windows.h>
#include <propidl.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "NuvAuSoundMainPanel.h"
#include "NuvEndpointInfo.h"

// Recognises an endpoint on the codec maker's audio device.
class NuvCustomDeviceCalvix
{
public:
    virtual ~NuvCustomDeviceCalvix() = default;
    // Whether the entry names a listed render endpoint that carries the
    // maker's property or sits on its device.
    virtual bool Matches(const NuvAudioDeviceEntry& entry);
    virtual bool IsMatched() { return m_matchState > 0; }

private:
    int32_t m_matchState = -1;
};

// Reads one property of an endpoint's store; false when it cannot. Tests
// replace it: the rig's fake endpoints have no store.
using NuvEndpointPropertyReader =
    std::function<bool(const NuvEndpointInfo& endpoint, const PROPERTYKEY& key, PROPVARIANT& value)>;
bool NuvReadEndpointProperty(const NuvEndpointInfo& endpoint, const PROPERTYKEY& key, PROPVARIANT& value);
// Null restores the reader over the endpoint's own store.
void SetEndpointPropertyReader(NuvEndpointPropertyReader reader);

class NuvCalvixAuSoundPanel : public NuvAuSoundMainPanel
{
public:
    NuvCalvixAuSoundPanel() : NuvAuSoundMainPanel(kNuvSoundWindowClass) {}
    bool Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId) override;
};

class NuvCustomZYRAHDPanel : public NuvAuSoundMainPanel
{
public:
    NuvCustomZYRAHDPanel() : NuvAuSoundMainPanel(kNuvZyraHdWindowClass) {}
    // Zyra HD whatever the speaker and content.
    void SelectTechnology() override;
};

class NuvAuSoundMainDAVPanel : public NuvAuSoundMainPanel
{
public:
    NuvAuSoundMainDAVPanel() : NuvAuSoundMainPanel(kNuvSoundWindowClass) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnContentChanged(NuvPanelSelection& selection) override;
    bool OnSpeakerChanged(NuvPanelSelection& selection) override;
    void ShowContent(const NuvPanelSelection& selection) override;
    void ShowSpeaker(const NuvPanelSelection& selection) override;
    // At the end of standby the pair's rule applies again only as its
    // switch-off and the drawer's restriction: the enable that comes back is
    // the one the user last asked for.
    void SetStandby(NuvProcessingHold reason, bool on) override;
    // Processing, the drawer and the Advanced button as the pair calls for.
    // The rule decides processing at a change of the pair only: between
    // changes Power, the tray, a preset or the shell decide.
    virtual void UpdateForSelection(const NuvPanelSelection& selection);

protected:
    // The new endpoint's own pair is where the user left it: its rule's
    // switch-off holds, its switch-on is no ask.
    void OnEndpointChanged() override;

private:
    // The drawer shut and the Advanced button disabled for the pair.
    void RestrictDrawer(const NuvPanelSelection& selection);

    // The pair the rule last decided for; none before the first display.
    std::optional<NuvPanelSelection> m_rulePair;
};

// Where the DAV panel keeps the content last used with a speaker type.
struct ContentPreference
{
    HKEY root;
    const wchar_t* key;
    const wchar_t* valueName;
    DWORD option; // REG_OPTION_VOLATILE or REG_OPTION_NON_VOLATILE
    const char* defaultContent;
};
const ContentPreference& FindContentPreference(const std::string& speaker);
// The stored content of the pair's speaker into the pair's content, which is
// "AURGLOB-Game" when nothing (or nothing that is a content type) is stored.
// False when the value is there but could not be read as text.
bool LoadContentPreference(NuvPanelSelection& selection);
bool SaveContentPreference(const NuvPanelSelection& selection);

// The Sound edition's panel for these devices; the caller owns it.
std::unique_ptr<NuvAuSoundMainPanel> CreateAuSoundPanel(const std::vector<NuvAudioDeviceEntry>& devices);
