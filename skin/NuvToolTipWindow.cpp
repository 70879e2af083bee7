/*
 * Drives one native tooltip control by messages. Create stores the owner and instance that later
 * calls put into their tool records, so it has to run before tools are added, changed or deleted.
 * A tool is known to the control by its owner window and id together, and AddTool hands out that
 * id.
 */
#include "NuvToolTipWindow.h"

#include <commctrl.h>

namespace
{
// UpdateToolText and DeleteTool find a tool by the same owner and id that AddTool registered. The
// cast is needed because the field is not const; the messages sent here only read the text.
TOOLINFOW ToolInfo(HWND owner, uint32_t id, HINSTANCE instance, const wchar_t* text)
{
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = owner;
    info.uId = id;
    info.hinst = instance;
    info.lpszText = const_cast<wchar_t*>(text);
    return info;
}
} // namespace

NuvToolTipWindow::~NuvToolTipWindow()
{
    // Called from a destructor, this runs this class's Destroy, not an override in a derived
    // class.
    Destroy();
}

int32_t NuvToolTipWindow::AddTool(const RECT& rect, const wchar_t* text)
{
    if (!text || !*text)
        return -1;
    const uint32_t id = m_nextToolId;
    TOOLINFOW info = ToolInfo(m_owner, id, m_instance, text);
    // Without TTF_IDISHWND the id is a plain number and the rectangle is in the owner's client
    // coordinates.
    info.uFlags = TTF_SUBCLASS;
    info.rect = rect;
    ::SendMessageW(m_window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    // A refused empty text uses no id: tools 0 and 1 stay consecutive with a refused one between
    // them.
    ++m_nextToolId;
    return static_cast<int32_t>(id);
}

LRESULT NuvToolTipWindow::UpdateToolText(uint32_t id, const wchar_t* text)
{
    TOOLINFOW info = ToolInfo(m_owner, id, m_instance, text);
    return ::SendMessageW(m_window, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

void NuvToolTipWindow::DeleteTool(uint32_t id)
{
    TOOLINFOW info = ToolInfo(m_owner, id, nullptr, nullptr);
    ::SendMessageW(m_window, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void NuvToolTipWindow::SetRightToLeft()
{
    m_rightToLeft = true;
    if (m_window)
        ::SetWindowLongW(m_window, GWL_EXSTYLE, ::GetWindowLongW(m_window, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
}

HWND NuvToolTipWindow::Create(HWND owner, HINSTANCE instance)
{
    // A second Create would otherwise leave the first control behind, alive
    // and subclassing the owner, until the owner goes.
    Destroy();
    m_owner = owner;
    m_instance = instance;
    m_window = ::CreateWindowExW(m_rightToLeft ? WS_EX_LAYOUTRTL : 0, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance, nullptr);
    if (!m_window)
        return nullptr;
    ::SetWindowPos(m_window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    return m_window;
}

void NuvToolTipWindow::Destroy()
{
    if (!m_window)
        return;
    ::DestroyWindow(m_window);
    // Makes a repeated Destroy, such as the destructor's, do nothing.
    m_window = nullptr;
}
