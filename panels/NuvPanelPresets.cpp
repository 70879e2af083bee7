/*
 * Sorts a tuning table's presets into one list per speaker and content pair and tracks the current
 * entry of each. Choices travel as window messages: the popup and PostCurrent post a command,
 * OnCommand checks that it still belongs to the current pair, and the caller's select callback
 * then applies it. SetTuningTable has to run with a table first, since selecting fails without
 * one. Changes to advanced controls flow the other way, from the control hive into the table's
 * user preset.
 */
#include "NuvPanelPresets.h"

#include <string>

#include "NuvAudioSystem.h"
#include "INuvSkinningItem.h"
#include "INuvSkinningSource.h"
#include "NuvSkinningPlacement.h"
#include "NuvAurelPreferences.h"
#include "NuvPanelDevices.h"
#include "NuvPanelMessages.h"
#include "NuvPanelSelection.h"
#include "NuvSkinnableButton.h"
#include "NuvSkinningProperty.h"
#include "NuvStringHandler.h"
#include "NuvTuningTable.h"
#include "NuvUTSControlHive.h"

namespace
{
// Creating the user preset copies the advanced controls into it through a
// nested OnAdvancedValueChanged; no deeper.
bool g_creatingUserPreset = false;

// Both callers handle a null result: saving is skipped, and restoring falls back to the defaults.
NuvUserPreferences* Preferences()
{
    return NuvAurelPreferences::Instance().GetUserPreferences();
}
} // namespace

void ResetPresetBookProcessState()
{
    g_creatingUserPreset = false;
}

void NuvBuildPresetLists(const NuvTuningTable& table, INuvSkinningSource* skin, bool userPresets,
                         NuvPresetLists& lists, int32_t onlyContent)
{
    NuvStringList names;
    table.GetPresetNames(names);
    for (const std::string& name : names)
    {
        if (name == "Configuration")
            continue;
        int32_t speaker = kNuvNoSpeaker;
        int32_t content = kNuvNoContent;
        bool isDefault = false;
        bool isUser = false;
        std::string rest;
        if (!ParsePresetName(name, speaker, content, isDefault, isUser, rest))
            continue;
        if (isUser && !userPresets)
            continue;
        if (onlyContent != kNuvAnyContent && content != onlyContent)
            continue;
        std::wstring display;
        GetPresetDisplayName(name, display, skin);
        // Indexing creates the pair's list with its first preset, so a pair that got no preset has
        // no entry and Find returns null for it.
        lists[PresetKey(speaker, content)].Add(name, display, isUser, isDefault);
    }
}

NuvPanelPresetBook::NuvPanelPresetBook(NuvSelectionNames selectionNames, int32_t onlyContent)
    : m_selectionNames(std::move(selectionNames)), m_onlyContent(onlyContent)
{
}

void NuvPanelPresetBook::SetTuningTable(NuvTuningTable* table, INuvSkinningSource* skin,
                                        const NuvStringList& advancedControls, INuvAudioSystem* audio,
                                        const std::function<void(NuvStringList&)>& fillControlNames)
{
    m_userPresets = false;
    INuvSkinningProperty* property = nullptr;
    if (skin && skin->FindProperty(L"UserPresets", property) && property)
        m_userPresets = property->GetValue()->text == L"true";

    // The build at the end only adds entries, so presets of the former table would remain without
    // this.
    if (table)
        m_lists.clear();
    m_table = table;
    if (!table)
        return;
    // The handler owns a copy of the call and only a weak reference to m_alive. Expiry is tested
    // before the call, because what the call captured may be gone together with the book.
    if (m_onLateRead)
        table->SetLateReadHandler([alive = std::weak_ptr<int>(m_alive), call = m_onLateRead] {
            if (!alive.expired())
                call();
        });

    table->SetControlFilter(advancedControls);
    table->Load();
    // The device is chosen before the lists are built, because the names are read for the table's
    // current device.
    if (audio)
        NuvSelectTableDevice(*table, *audio);
    // A preset applied from a panel carries only its technologies' controls,
    // never the AURGLOB ones: the speaker, content and technology the user
    // chose stay.
    if (m_controlNames.empty() && fillControlNames)
        fillControlNames(m_controlNames);
    NuvBuildPresetLists(*table, skin, m_userPresets, m_lists, m_onlyContent);
}

// Looks up without creating an entry. Map nodes do not move, so the pointer stays good when other
// lists are added, but not after SetTuningTable clears the lists.
NuvPresetList* NuvPanelPresetBook::Find(int32_t key)
{
    const auto found = m_lists.find(key);
    return found == m_lists.end() ? nullptr : &found->second;
}

const NuvPresetList* NuvPanelPresetBook::Find(int32_t key) const
{
    const auto found = m_lists.find(key);
    return found == m_lists.end() ? nullptr : &found->second;
}

bool NuvPanelPresetBook::SelectPreset(int32_t key, int32_t index, std::optional<NuvPresetKind>* kind)
{
    NuvPresetList* list = Find(key);
    if (!list || !m_table)
        return false;
    const std::string name = list->GetPresetId(index);
    if (index < 0 || name.empty())
        return false;
    // The index becomes current even when the table reports failure; the result tells the caller,
    // and OnCommand saves only on true.
    const bool result = m_table->ApplyPreset(name, m_controlNames);
    list->Select(index);
    // The default is tested first, so an entry that is both default and user preset counts as
    // Default.
    if (kind)
        *kind = index == list->GetDefaultIndex() ? NuvPresetKind::Default
                : index == list->GetUserIndex()  ? NuvPresetKind::User
                                                 : NuvPresetKind::Other;
    return result;
}

LPARAM NuvPresetCommandKeyParam(int32_t key)
{
    // Key 13 travels as 14, and key 0 as 1, which keeps it distinct from a command that names no
    // pair.
    return static_cast<LPARAM>(key) + 1;
}

void NuvPanelPresetBook::PostCurrent(HWND window, int32_t key) const
{
    const NuvPresetList* list = Find(key);
    if (list && list->GetCurrentIndex() != -1 && window)
        ::PostMessageW(window, WM_COMMAND, kNuvPresetCommandFirst + UINT(list->GetCurrentIndex()),
                       NuvPresetCommandKeyParam(key));
}

bool NuvPanelPresetBook::OnCommand(HWND window, WPARAM wParam, LPARAM lParam, int32_t currentKey,
                                   const std::function<bool(int32_t, int32_t)>& select,
                                   const std::function<void()>& save) const
{
    const UINT command = LOWORD(wParam);
    if (command < kNuvPresetCommandFirst || command > kNuvPresetCommandLast)
        return false;
    // A command made for key 13 carries 14. If the current key has become 14, its parameter is 15,
    // the two differ, and the old index is not used.
    if (lParam != 0 && lParam != NuvPresetCommandKeyParam(currentKey))
    {
        PostCurrent(window, currentKey);
        // The command was a preset command even though it was dropped, so true keeps the caller
        // from trying it as another one.
        return true;
    }
    if (select(currentKey, static_cast<int32_t>(command - kNuvPresetCommandFirst)) && save)
        save();
    return true;
}

void NuvPanelPresetBook::SaveSelections() const
{
    NuvUserPreferences* preferences = Preferences();
    if (!preferences)
        return;
    // The stored number is a position in the list, so the build order has to stay the same between
    // runs for it to mean the same preset.
    for (const auto& [key, name] : m_selectionNames)
        if (const NuvPresetList* list = Find(key); list && list->GetCurrentIndex() != -1)
            preferences->SetInt(name.c_str(), list->GetCurrentIndex());
}

// Only marks entries as current and applies nothing to the table; the caller posts or applies the
// current preset afterwards.
void NuvPanelPresetBook::RestoreSelections()
{
    NuvUserPreferences* preferences = Preferences();
    for (const auto& [key, name] : m_selectionNames)
    {
        NuvPresetList* list = Find(key);
        if (!list)
            continue;
        // Here -1 means nothing stored; it is also the fallback handed to GetInt.
        int stored = -1;
        if (preferences)
            preferences->GetInt(name.c_str(), stored, -1);
        // A stored index the list no longer has falls back to the default.
        if (stored == -1 || !list->Select(stored))
            list->Select(list->GetDefaultIndex());
    }
}

void NuvPanelPresetBook::SelectUser(int32_t key)
{
    if (NuvPresetList* list = Find(key); list && list->GetUserIndex() != -1)
        list->Select(list->GetUserIndex());
}

void NuvPanelPresetBook::SelectDefaults(int32_t key, bool currentOnly)
{
    if (currentOnly)
    {
        if (NuvPresetList* list = Find(key); list && list->GetDefaultIndex() != -1)
            list->Select(list->GetDefaultIndex());
        return;
    }
    // Lists without a default keep the selection they have.
    for (auto& [listKey, list] : m_lists)
        if (list.GetDefaultIndex() != -1)
            list.Select(list.GetDefaultIndex());
}

bool NuvPanelPresetBook::OnAdvancedValueChanged(int32_t key, const NuvUTSControlValue* value,
                                                const NuvStringList& advancedControls, const std::string& userName,
                                                INuvSkinningSource* skin, bool* userStored)
{
    if (!m_table)
        return false;
    NuvPresetList* list = Find(key);
    int32_t previous = -1;
    if (list)
    {
        // Remembered before deselecting, as it decides below whether the user preset was already
        // in use.
        previous = list->GetCurrentIndex();
        list->Select(-1);
    }
    if (!m_userPresets)
        return true;
    if (!list)
        return false;

    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    const int32_t user = list->GetUserIndex();
    if (user != -1)
    {
        list->Select(user);
        const std::string name = list->GetPresetId(user);
        // When the user preset was already current, only the changed control needs writing. Coming
        // from another preset, or with a null value, all advanced controls are copied, as the user
        // preset may still hold older settings.
        if (value && previous == user)
        {
            NuvUTSControlValue current;
            current.m_name = value->m_name;
            // The value stored is the one the hive reports now, not the one in the argument; a
            // control the hive cannot give is skipped.
            if (hive.GetControl(current))
                m_table->SetPresetControl(name, current);
        }
        else
        {
            for (const std::string& control : advancedControls)
            {
                NuvUTSControlValue current(control, 0);
                if (hive.GetControl(current))
                    m_table->SetPresetControl(name, current);
            }
        }
        SaveSelections();
        if (userStored)
            *userStored = true;
        return true;
    }
    // The new entry is added first, so the nested call finds a user preset and takes the branch
    // above, with a null value so that every advanced control is copied. The flag stops further
    // nesting should the list still report no user index. The nested call sets userStored, while
    // this outer call returns false.
    if (!g_creatingUserPreset)
    {
        std::wstring display;
        GetPresetDisplayName(userName, display, skin);
        list->Add(userName, display, true, false);
        g_creatingUserPreset = true;
        OnAdvancedValueChanged(key, nullptr, advancedControls, userName, skin, userStored);
        g_creatingUserPreset = false;
    }
    return false;
}

void NuvPanelPresetBook::ShowMenu(HWND window, int32_t key, NuvSkinnableButton& presetsButton) const
{
    const NuvPresetList* list = Find(key);
    if (!list || !window)
        return;
    HMENU popup = ::CreatePopupMenu();
    if (!popup)
        return;
    for (int32_t i = 0; i < list->GetCount(); ++i)
    {
        const std::wstring text = list->GetDisplayName(i);
        ::AppendMenuW(popup, MF_STRING | (i == list->GetCurrentIndex() ? MF_CHECKED : 0),
                      kNuvPresetCommandFirst + UINT(i), text.c_str());
    }
    NuvStringHandler::Instance().SetMenuDirection(popup);
    POINT corner{};
    INuvSkinningItem* item = nullptr;
    INuvSkinningPlacement* placement = nullptr;
    if (presetsButton.GetItem(item) && item && item->GetPlacement(placement) && placement)
    {
        // The corner is in client coordinates and stays at 0, 0 without a placement;
        // TrackPopupMenu wants screen coordinates, hence the conversion below.
        const NuvSkinRect rect = placement->GetRect();
        corner = POINT{rect.x, rect.y + rect.height};
    }
    ::ClientToScreen(window, &corner);
    // TPM_RETURNCMD hands the choice back here instead of sending the menu's own WM_COMMAND, whose
    // lParam of 0 would name no pair.
    const UINT choice = UINT(
        ::TrackPopupMenu(popup, TPM_LEFTBUTTON | TPM_RETURNCMD, corner.x, corner.y, 0, window, nullptr));
    ::DestroyMenu(popup);
    // A dismissed menu returns 0, which is below the range, so nothing is posted.
    if (choice >= kNuvPresetCommandFirst && choice <= kNuvPresetCommandLast)
        ::PostMessageW(window, WM_COMMAND, choice, NuvPresetCommandKeyParam(key));
}
