#pragma once
// The tooltip control of one skinned window. The window creates it again
// whenever it rebuilds its tooltips and relays every message to it; the tools
// subclass the owner, so the control also sees the owner's mouse directly.
// Needs the common controls started (InitCommonControlsEx) before Create.
// GUI thread only.

#include <windows.h>

#include <cstdint>

class NuvToolTipWindow
{
public:
    NuvToolTipWindow() = default;
    virtual ~NuvToolTipWindow();
    NuvToolTipWindow(const NuvToolTipWindow&) = delete;
    NuvToolTipWindow& operator=(const NuvToolTipWindow&) = delete;

    // The id of the new tool, or -1 for a null or empty text. The control
    // keeps the text pointer, not a copy: callers pass an item's own tooltip,
    // which lives as long as the skin.
    virtual int32_t AddTool(const RECT& rect, const wchar_t* text);
    virtual LRESULT UpdateToolText(uint32_t id, const wchar_t* text);
    virtual void DeleteTool(uint32_t id);
    // Kept across Destroy and Create.
    virtual void SetRightToLeft();
    virtual HWND Create(HWND owner, HINSTANCE instance);
    virtual void Destroy();

    HWND GetWindow() const { return m_window; }
    uint32_t GetNextToolId() const { return m_nextToolId; }

protected:
    HWND m_window = nullptr;
    HINSTANCE m_instance = nullptr;
    HWND m_owner = nullptr;
    bool m_rightToLeft = false;
    // Never reset, so ids stay unique across re-creations of the control.
    uint32_t m_nextToolId = 0;
};
