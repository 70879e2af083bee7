#pragma once
// The panel's starts that never show a window, and the translator's dump:
// the codec option (one notebook series' speaker, content and enable values
// rewritten on every endpoint), apply-and-exit ("r=": the panel's settings
// pushed to one endpoint), provisioning ("p=") and the skin-string dump
// ("x="). Each failure is silent and skips only its own step.

#include <windows.h>

#include <functional>
#include <string>

#include "INuvSkinningSource.h"
#include "NuvAudioSystem.h"
#include "NuvProvisioning.h"

class NuvAurelMainWindow;
class INuvMainPanelActions;
class NuvSettingsManager;
class NuvTuningTable;
class INuvUTSProcessController;

// The edition's main panel as the windowless modes use it: its main-window
// face and its actions, both null when the start built none. Provisioning
// takes any edition's panel; the codec option and apply-and-exit push the
// settings of a Sound panel only, which includes every panel derived from
// it (Zyra HD's, the customer variants).
struct NuvWindowlessPanel
{
    NuvAurelMainWindow* mainWindow = nullptr;
    INuvMainPanelActions* actions = nullptr;
    bool isSoundPanel = false;
    bool IsSet() const { return mainWindow && actions; }
    bool IsSoundPanel() const { return IsSet() && isSoundPanel; }
};

// The notebook series whose codec option applies.
inline constexpr const wchar_t* kCodecOptionSeries = L"quillbook_U_series";

// What provisioning and the codec option tell the installer, decided here
// alone: -1 when the start did its job (or the skin left it none to do),
// kInstallerStartNotDone when it did not (an endpoint left unprovisioned,
// nothing found to write, a key refused). 1603 is the Windows Installer's
// own "fatal error during installation".
inline constexpr int kInstallerStartDone = -1;
inline constexpr int kInstallerStartNotDone = 1603;
inline constexpr int InstallerStartExitCode(bool done)
{
    return done ? kInstallerStartDone : kInstallerStartNotDone;
}

// The codec option's rule on one endpoint settings key (a path below HKLM):
// a headphone endpoint plays "GPAPO-Game" content, and processing is off on
// headphones and for games on external stereo speakers, on otherwise. A key
// without the APO's values is left alone. Elevated, the tree is held
// meanwhile (NuvApoTreeHold): the key is taken before it is read, and a
// volatile one gives way to a lasting one with only its control values.
enum class NuvCodecOptionResult
{
    Written,
    NoApoValues, // left alone
    Refused,     // a value could not be written, or the key was refused
};
NuvCodecOptionResult ApplyCodecOptionToEndpoint(const std::wstring& keyPath);

// What the codec option and provisioning need of the start.
struct NuvWindowlessStart
{
    INuvSkinningSource* layout = nullptr;
    std::wstring settingsEntry;
    NuvSettingsManager* settings = nullptr;
    NuvTuningTable* tuning = nullptr;
    INuvAudioSystem* backEnd = nullptr;          // the start's own, may be null
    INuvUTSProcessController* controller = nullptr;
    NuvWindowlessPanel panel;
    NuvTemporaryBackEndFactory makeTemporaryBackEnd; // empty: no temporary back end
    std::function<void(DWORD)> pause;               // Sleep when empty
    // When set, receives what became of the keys the mode wrote below the
    // APO root: S_OK, or the first refusal (NuvApoTreeHold::Result), which
    // leaves an endpoint unprovisioned.
    HRESULT* keysResult = nullptr;
};

// The skin's settings loaded from the archive alone, then with the start's
// own APO back end and a Sound panel (or one derived from it) every endpoint
// carrying the APO gets the rule above and the panel's settings again, all
// while the tree is held (NuvApoTreeHold).
// Done when an endpoint carrying the APO took the rule and none refused it:
// no APO back end, nothing written or a refused key is not done.
// A skin the option is not for (no Sound panel; the kernel back end, which
// the installer start ends before) leaves it nothing to do: done.
int CodecOptionMode(const NuvWindowlessStart& start);

// "Devices" and the edition keys created where missing (owned by
// Administrators), the skin's settings loaded from the archive alone, the
// preset trees written, the install records copied, the endpoints
// initialised (overwriting), then with a panel the preset applied to every
// device, all while the tree is held (NuvApoTreeHold). Done when a preset
// tree was written, every endpoint was initialised and the hold refused no
// key; a default name that matches no tree leaves the root as it is and is
// no failure.
int ProvisioningMode(const NuvWindowlessStart& start, const std::wstring& defaultPreset);

// A temporary back end, while it is the hive's only process controller,
// selects the endpoint and a Sound panel (or one derived from it) applies its
// settings through it.
void ResetDeviceThroughPanel(const std::wstring& endpointId, const NuvWindowlessPanel& panel,
                             const NuvTemporaryBackEndFactory& makeBackEnd,
                             INuvUTSProcessController* startController);

// Every item's text and tooltip (UTF-8, "name\ttext", "name (Tip)\ttip"), in
// a text-mode file: every line feed, also one inside a text, ends CR LF. A new
// file starts with the UTF-8 byte-order mark; append adds to what is there.
// A file that cannot be opened writes nothing.
void DumpSkinStrings(INuvSkinningSource* source, const std::wstring& path, bool append);
