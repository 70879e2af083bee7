#include "NuvStringHandler.h"

#include <windows.h>

#include <iterator>

#include "INuvSkinningSource.h"

namespace
{
BOOL CALLBACK MirrorChild(HWND child, LPARAM context)
{
    reinterpret_cast<const NuvStringHandler*>(context)->SetWindowDirection(child, true);
    return TRUE;
}
} // namespace

void NuvStringHandler::LoadStrings(INuvSkinningSource* source)
{
    INuvSkinningItemCollection* items = nullptr;
    if (!source || !source->GetItems(items) || !items)
        return;
    // The collection lists nested items as well as top-level ones, so a
    // nested item is visited again below its parent; it writes the same text.
    for (int32_t i = 0; i < items->GetCount(); ++i)
    {
        INuvSkinningItem* item = nullptr;
        if (items->GetItem(i, item))
            AddItem(item);
    }
}

void NuvStringHandler::AddItem(INuvSkinningItem* item)
{
    if (!item)
        return;
    if (const wchar_t* text = item->GetText())
    {
        if (*text)
            m_strings[item->GetName()] = text;
    }
    // An item without text still passes its children on: a group item has
    // no text of its own, its labels do.
    for (int32_t i = 0; i < item->GetChildCount(); ++i)
    {
        INuvSkinningItem* child = nullptr;
        if (item->GetChild(i, child))
            AddItem(child);
    }
}

void NuvStringHandler::SetWindowDirection(HWND window, bool withChildren) const
{
    if (!m_rightToLeft || !window)
        return;
    const LONG style = ::GetWindowLongW(window, GWL_EXSTYLE);
    ::SetWindowLongW(window, GWL_EXSTYLE, style | WS_EX_LAYOUTRTL);
    if (withChildren)
        ::EnumChildWindows(window, MirrorChild, reinterpret_cast<LPARAM>(this));
}

bool NuvStringHandler::SetMenuDirection(HMENU menu) const
{
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_TYPE;
    info.dwTypeData = text;
    info.cch = static_cast<UINT>(std::size(text));
    if (!::GetMenuItemInfoW(menu, 0, TRUE, &info))
        return false;
    constexpr UINT kRightToLeft = MFT_RIGHTORDER | MFT_RIGHTJUSTIFY;
    if (m_rightToLeft)
        info.fType |= kRightToLeft;
    else
        info.fType &= ~kRightToLeft;
    // MIIM_TYPE writes the text back too; the buffer holds what was read.
    info.dwTypeData = text;
    return ::SetMenuItemInfoW(menu, 0, TRUE, &info) == TRUE;
}
