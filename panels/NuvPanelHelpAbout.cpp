/*
 * Shows a panel's help and About box with texts taken from its skin, and adds the matching entries
 * to the window's system menu. Skin texts pass through NuvSkinItemText, which turns a missing
 * skin, item or text into an empty string, so callers need no null checks. The About box can block
 * the thread's other windows while it runs, and its link comes back through OpenAboutLink with the
 * skin as an untyped pointer. The system menu is filled around a callback that inserts the devices
 * popup, and the result depends on the order of those insertions.
 */
#include "NuvPanelHelpAbout.h"

#include <vector>

#include "INuvSkinningItem.h"
#include "NuvAurelAboutBox.h"
#include "NuvSkinningPlacement.h"
#include "NuvPanelMessages.h"
#include "NuvPanelShellCalls.h"
#include "NuvShellState.h"
#include "NuvSkinnableButton.h"
#include "INuvSkinningSource.h"
#include "NuvStringHandler.h"

namespace
{
// What the About box says when the skin has no text of its own.
constexpr const wchar_t* kAboutNotice = L"Copyright (C) Nuv Labs.";
constexpr const wchar_t* kAboutAddress = L"www.example.com";

BOOL CALLBACK DisableEnabledWindow(HWND window, LPARAM lParam)
{
    auto* disabled = reinterpret_cast<std::vector<HWND>*>(lParam);
    // Only windows that were enabled are recorded, so one that was already disabled stays so after
    // the box closes.
    if (::IsWindowEnabled(window))
    {
        ::EnableWindow(window, FALSE);
        disabled->push_back(window);
    }
    return TRUE;
}
} // namespace

std::wstring NuvSkinItemText(INuvSkinningSource* skin, const wchar_t* name, bool* found)
{
    INuvSkinningItem* item = nullptr;
    const bool exists = skin && skin->FindItem(name, item) && item;
    if (found)
        *found = exists;
    // An item that exists without a text still counts as found; the null is caught because a
    // wstring cannot be built from it.
    const wchar_t* text = exists ? item->GetText() : nullptr;
    return text ? text : L"";
}

void ShowHelp(INuvSkinningSource* skin)
{
    std::wstring path = NuvShellState::Instance().m_helpFile;
    const std::wstring topic = NuvSkinItemText(skin, L"Help Topic");
    // A help file panel.chm and a topic intro.htm give panel.chm::/intro.htm>Main; without a topic
    // the file is opened by itself.
    if (!topic.empty())
        path += L"::/" + topic + L">Main";
    NuvShowHelpPath(path);
}

void OpenAboutLink(void* skin)
{
    // The cast is valid only for a pointer that was an INuvSkinningSource* when it became void*,
    // as NuvShowAboutBox passes it.
    const std::wstring target = NuvSkinItemText(static_cast<INuvSkinningSource*>(skin), L"About Link URL");
    if (!target.empty() && NuvIsWebAddress(target))
        NuvOpenLink(target);
}

void NuvShowAboutBox(HINSTANCE instance, HWND window, INuvSkinningSource* skin, bool disableThreadWindows)
{
    std::wstring info = kAboutNotice;
    std::wstring link = kAboutAddress;
    std::wstring title;
    if (skin)
    {
        bool found = false;
        std::wstring text = NuvSkinItemText(skin, L"About Info", &found);
        // The test is for the item, not its text: an item with an empty text blanks the default
        // notice, and the link below follows the same rule.
        if (found)
            info = text;
        text = NuvSkinItemText(skin, L"About Link", &found);
        if (found)
            link = text;
        if (window)
        {
            wchar_t buffer[1023] = {};
            ::GetWindowTextW(window, buffer, 1023);
            title = buffer;
        }
    }
    const NuvShellState& shell = NuvShellState::Instance();
    std::wstring body = info + L"\n\r\n\r";
    if (!shell.m_productVersionText.empty())
        body += shell.m_productVersionText + L"\n\r";
    body += shell.m_versionText;

    std::vector<HWND> disabled;
    // Done before the box is created, so the box is not among the disabled windows.
    if (disableThreadWindows)
        ::EnumThreadWindows(::GetCurrentThreadId(), &DisableEnabledWindow, reinterpret_cast<LPARAM>(&disabled));
    {
        NuvAurelAboutBox box(instance, window, &OpenAboutLink, skin);
        box.Show(title, body, link);
    }
    // A window may have been destroyed while the box was open, so each handle is checked before it
    // is enabled.
    for (HWND disabledWindow : disabled)
        if (::IsWindow(disabledWindow))
            ::EnableWindow(disabledWindow, TRUE);
}

void NuvBuildPanelSystemMenu(HWND window, UINT helpCommand, UINT aboutCommand, const std::function<void()>& buildDevices)
{
    HMENU menu = window ? ::GetSystemMenu(window, FALSE) : nullptr;
    if (!menu)
        return;
    const NuvStringHandler& strings = NuvStringHandler::Instance();
    strings.SetMenuDirection(menu);
    const int count = ::GetMenuItemCount(menu);
    // Computed once and used for three insertions, each pushing the earlier ones down. With 7
    // items the separator goes in at 6; a devices popup placed before the last item lands after
    // it; About and then Help go in at 6 again. The menu ends as Help 6, About 7, separator 8,
    // devices 9 and the old last item 10. Each call inserts anew, so call it once for a window.
    const UINT position = count > 0 ? UINT(count - 1) : UINT(-1);
    ::InsertMenuW(menu, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    if (buildDevices)
        buildDevices();
    ::InsertMenuW(menu, position, MF_BYPOSITION | MF_STRING, aboutCommand, strings.GetString(L"Menu About"));
    // The tab sets F1 apart as the shortcut column; it is display only and binds no key.
    const std::wstring help = std::wstring(strings.GetString(L"Menu Help")) + L"\tF1";
    ::InsertMenuW(menu, position, MF_BYPOSITION | MF_STRING, helpCommand, help.c_str());
}

LPARAM NuvPackScreenPoint(POINT point)
{
    // The point (-10, 20) becomes 0x0014FFF6. The receiver has to read each half as a signed
    // 16-bit value to get -10 back.
    return MAKELPARAM(LOWORD(point.x), LOWORD(point.y));
}

void NuvPostSystemMenuAt(HWND window, NuvSkinnableButton& button)
{
    INuvSkinningItem* item = nullptr;
    INuvSkinningPlacement* placement = nullptr;
    POINT corner{};
    // The item's rectangle is taken as client coordinates, hence the conversion to screen
    // coordinates before packing.
    if (button.GetItem(item) && item && item->GetPlacement(placement) && placement)
        corner = POINT{placement->GetRect().x, placement->GetRect().y};
    ::ClientToScreen(window, &corner);
    ::PostMessageW(window, kNuvWmPopupSystemMenu, 0, NuvPackScreenPoint(corner));
}
