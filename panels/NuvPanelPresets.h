#pragma once
// The preset lists a main panel keeps: one list per speaker and content pair
// (PresetKey), built from the tuning table, with the preset chosen per pair
// stored in the preferences under the panel's own selection names.
//
// How a panel calls it: it holds one NuvPanelPresetBook built with its
// selection names (and, for an edition with one content, that content), and
// forwards its preset operations to it with the key it computes itself
// (GetPresetKey) and its own advanced window's control names:
//   SetTuningTable      -> book.SetTuningTable(table, skin, names, audio, &NuvAppendControlNames<...>)
//   SelectPreset        -> book.SelectPreset(key, index, &kind), then the drawer's settings button
//   PostCurrentPreset   -> book.PostCurrent(window, key)
//   WM_COMMAND          -> if (!NuvHandlePresetCommand(*this, book, window, wParam, lParam)) the other commands
//   SavePresetSelections-> book.SaveSelections()
//   RefreshAll's step 2 -> book.RestoreSelections()
//   user / default ops  -> book.SelectUser(key) / book.SelectDefaults(key, currentOnly), then save and post
//   advanced changes    -> book.OnAdvancedValueChanged(key, value, names, userName, skin, &stored)
//   the presets popup   -> book.ShowMenu(window, key, presetsButton)
// Nothing here knows which panel it serves; GUI thread only.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>

#include "NuvPresetNames.h"
#include "NuvUTSControl.h"

class INuvAudioSystem;
class INuvSkinningSource;
class NuvSkinnableButton;
class NuvTuningTable;

using NuvPresetLists = std::map<int32_t, NuvPresetList>;
// PresetKey to the preference name the pair's chosen preset is stored under.
using NuvSelectionNames = std::map<int32_t, std::wstring>;

// Every preset of the table's current device but "Configuration": names
// without a speaker word are skipped, "_User" presets unless userPresets; a
// name without a content word lands under content 6, which no selection
// reaches. With onlyContent 0 to 5 a preset of another content is skipped.
// Display names come from the skin's items (GetPresetDisplayName).
constexpr int32_t kNuvAnyContent = -1;
void NuvBuildPresetLists(const NuvTuningTable& table, INuvSkinningSource* skin, bool userPresets,
                         NuvPresetLists& lists, int32_t onlyContent = kNuvAnyContent);

// Appends the control names of each technology, in the order given:
// NuvAppendControlNames<NuvTechStringsWrapper_PEAKRA, NuvTechStringsWrapper_ZYRAHD>.
template <class... Technology>
void NuvAppendControlNames(NuvStringList& names)
{
    (Technology().GetControlNames(names), ...);
}

// Which preset a selection made current, for the drawer's settings buttons.
enum class NuvPresetKind : int32_t
{
    Other = 0,
    User = 1,
    Default = 2,
};

class NuvPanelPresetBook
{
public:
    explicit NuvPanelPresetBook(NuvSelectionNames selectionNames, int32_t onlyContent = kNuvAnyContent);
    // What the panel does when a save of the table read what the load could
    // not (NuvTuningTable::SetLateReadHandler): given to every table set
    // after it, and a no-op once the book is gone (a table may outlive it).
    void OnLateRead(std::function<void()> call) { m_onLateRead = std::move(call); }

    // SetTuningTable's steps: "UserPresets" read from the skin ("true" only);
    // with a table the lists are cleared, its control filter becomes the
    // advanced window's names and it loads, the audio system's current device
    // selects its device, the panel's control names are filled once by
    // fillControlNames, and the lists are built. A null table is stored and
    // leaves the lists.
    void SetTuningTable(NuvTuningTable* table, INuvSkinningSource* skin, const NuvStringList& advancedControls,
                        INuvAudioSystem* audio, const std::function<void(NuvStringList&)>& fillControlNames);

    // The key's preset at index applied through the table with the panel's
    // control names, then made current; kind says which preset that is. False
    // (nothing changed, kind left empty) without a table, a list or a preset
    // id; else the table's result.
    bool SelectPreset(int32_t key, int32_t index, std::optional<NuvPresetKind>* kind = nullptr);
    // WM_COMMAND 2000 + the current index of the key's list, when it has
    // one; the command carries the key it was made for.
    void PostCurrent(HWND window, int32_t key) const;
    // WM_COMMAND 2000-2099 (false for any other command): the preset of the
    // index is selected for the pair the command was made for, and the
    // selections saved when select says it was applied. A command made for
    // a pair that is no longer current is dropped, and the current pair's
    // own choice posted in its place: a lock or the capture watcher can move
    // the content or the speaker while a command waits in the queue, and the
    // old pair's index would land on the new pair's list. A command naming
    // no pair (another sender's) goes to the current one.
    bool OnCommand(HWND window, WPARAM wParam, LPARAM lParam, int32_t currentKey,
                   const std::function<bool(int32_t key, int32_t index)>& select,
                   const std::function<void()>& save) const;
    // Every current index under its selection name; keys without a name or
    // a current preset are not written.
    void SaveSelections() const;
    // Every named list takes its stored index, or its default where none is
    // stored or the list refuses the stored one.
    void RestoreSelections();
    // The key's user preset becomes current, when it has one.
    void SelectUser(int32_t key);
    // The default of the key's list (currentOnly) or of every list.
    void SelectDefaults(int32_t key, bool currentOnly);

    // A change made in the advanced window: the key's list deselects; with
    // user presets on, the change goes to its user preset (made current), or
    // the user preset userName is created first and takes every advanced
    // control. value is the one changed value, null for several. userStored
    // is set when a user preset took values (the drawer's user button then
    // lights). Returns false without a table, without a list, and when the
    // user preset was just created; true otherwise.
    bool OnAdvancedValueChanged(int32_t key, const NuvUTSControlValue* value, const NuvStringList& advancedControls,
                                const std::string& userName, INuvSkinningSource* skin, bool* userStored = nullptr);

    // The presets popup of the key's list below the button's item (the
    // client origin when it has none), the current entry checked; the choice
    // comes back as WM_COMMAND 2000 + index, posted with the key of the
    // popup (the menu's modal loop dispatches the panel's messages, so the
    // pair can change while it is open).
    void ShowMenu(HWND window, int32_t key, NuvSkinnableButton& presetsButton) const;

    NuvPresetList* Find(int32_t key);
    const NuvPresetList* Find(int32_t key) const;
    NuvPresetLists& Lists() { return m_lists; }
    const NuvPresetLists& Lists() const { return m_lists; }
    const NuvStringList& ControlNames() const { return m_controlNames; }
    bool AreUserPresetsEnabled() const { return m_userPresets; }
    NuvTuningTable* Table() const { return m_table; }
    const NuvSelectionNames& SelectionNames() const { return m_selectionNames; }

private:
    NuvSelectionNames m_selectionNames;
    int32_t m_onlyContent;
    NuvPresetLists m_lists;
    NuvStringList m_controlNames;
    NuvTuningTable* m_table = nullptr;
    bool m_userPresets = false;
    std::function<void()> m_onLateRead;
    // Expires with the book: the call given to a table checks it.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The key a preset command was posted for travels as lParam = key + 1: 0,
// the lParam of a menu's or another sender's command, names none.
LPARAM NuvPresetCommandKeyParam(int32_t key);

// The panel's WM_COMMAND through its book's OnCommand, with the panel's own
// GetPresetKey, SelectPreset (which also lights the drawer's button) and
// SavePresetSelections.
template <class Panel>
bool NuvHandlePresetCommand(Panel& panel, const NuvPanelPresetBook& book, HWND window, WPARAM wParam, LPARAM lParam)
{
    return book.OnCommand(
        window, wParam, lParam, panel.GetPresetKey(),
        [&panel](int32_t key, int32_t index) { return panel.SelectPreset(key, index); },
        [&panel] { panel.SavePresetSelections(); });
}

// SelectPreset's steps: the book's preset applied, then the drawer's settings
// button lit for the kind of preset it is.
template <class Drawer>
bool NuvSelectPresetLit(NuvPanelPresetBook& book, Drawer& drawer, int32_t key, int32_t index)
{
    std::optional<NuvPresetKind> kind;
    const bool result = book.SelectPreset(key, index, &kind);
    if (kind)
        drawer.SelectSettingsButton(static_cast<int32_t>(*kind));
    return result;
}

// The user preset (NuvTakeUserPreset) or the defaults (NuvTakeDefaultPresets)
// of the panel's pair made current, the selections saved and the current
// preset posted, through the panel's own operations.
template <class Panel>
void NuvTakeUserPreset(Panel& panel, NuvPanelPresetBook& book)
{
    book.SelectUser(panel.GetPresetKey());
    panel.SavePresetSelections();
    panel.PostCurrentPreset();
}
template <class Panel>
void NuvTakeDefaultPresets(Panel& panel, NuvPanelPresetBook& book, bool currentOnly)
{
    book.SelectDefaults(panel.GetPresetKey(), currentOnly);
    panel.SavePresetSelections();
    panel.PostCurrentPreset();
}

// ApplySettings' last step: with a window the current preset is posted; the
// windowless modes apply it at once, as nothing would handle a posted
// command.
template <class Panel>
void NuvApplyCurrentPreset(Panel& panel, NuvPanelPresetBook& book)
{
    if (panel.GetWindow())
    {
        panel.PostCurrentPreset();
        return;
    }
    if (NuvPresetList* list = book.Find(panel.GetPresetKey()); list && list->GetCurrentIndex() != -1)
        panel.SelectPreset(panel.GetPresetKey(), list->GetCurrentIndex());
}

// Creating a user preset copies the advanced controls into it through one
// nested change, and no deeper: the guard is the process's. For tests.
void ResetPresetBookProcessState();
