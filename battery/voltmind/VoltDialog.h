#pragma once
// What every battery window does to build itself: a layered dialog on its
// background PNG placed beside the taskbar, then drawn pictures, texts and
// buttons at fixed pixel positions. The main dialog and the three popups
// derive from it.

#include <windows.h>

#include <string>

#include "CDButton.h"
#include "CDStatic.h"
#include "Function.h"

namespace nuv::voltmind
{
// A string resource of the program; empty when it is missing.
std::wstring LoadResourceString(UINT id);
// Brings the window to the foreground even when another program has it:
// this thread's input is attached to the foreground thread for the switch.
void BringToForeground(HWND window);
// A press of Esc or Enter, which closes the battery windows.
bool IsEscapeOrEnter(const MSG& message);
// Moves a dialog item without resizing it or changing the Z-order.
void MoveItem(HWND dialog, UINT id, int x, int y);
// Brings a drawn control to the top of its siblings, which makes it draw
// itself again over its neighbours.
void RaiseToTop(CDCtrl& control, HWND window);
} // namespace nuv::voltmind

class CVoltDialog : public CDDialog
{
public:
    int GetBackgroundWidth() const { return m_backgroundWidth; }
    int GetBackgroundHeight() const { return m_backgroundHeight; }
    const Function& GetFunction() const { return m_function; }

protected:
    // Creates the window from the template on the background PNG and
    // places it, topmost, in the corner beside the taskbar or centred on
    // the free area. False, with no window, when either cannot be used.
    bool CreateOnBackground(UINT backgroundPng, UINT templateId, bool centred);
    // Where the window would go now, with the background's size.
    void PlaceBesideTaskbar(bool centred);

    // A picture item: moved, its text emptied and attached with its PNG.
    bool AttachPicture(CDStatic& control, UINT id, int x, int y, UINT png);
    // Shows another PNG in an attached picture, sized to it.
    void ChangePicture(CDStatic& control, nuv::kit::KitBitmap picture);
    // A text item: moved, given its text and attached with the font and
    // colour. With the fit check, a control that would pass the window's
    // bottom or right edge is cut there first. A text that does not fit its
    // canvas with its line breaks is set smaller until it does.
    bool AttachText(CDStatic& control, UINT id, int x, int y, const std::wstring& text, HFONT font,
                    Gdiplus::ARGB color, bool fitCheck);
    // A button item: its text emptied and, only when all four images load,
    // moved and attached. False when it stays unattached.
    bool AttachButton(CDButton& button, UINT id, int x, int y, UINT png);
    // Fresh images from the resources, one per state (normal, hover,
    // pressed, disabled); the ones before are released.
    static bool LoadButtonImages(CDButton& button, UINT normal, UINT hover, UINT pressed, UINT disabled);

    Function m_function;

private:
    int m_backgroundWidth = 0;
    int m_backgroundHeight = 0;
    RECT m_screenRect{};
};

// The popups: topmost tool windows without a taskbar button that load their
// strings when they are created.
class CVoltPopup : public CVoltDialog
{
public:
    BOOL OnInitDialog() override;

protected:
    virtual void LoadStrings() = 0;
};
