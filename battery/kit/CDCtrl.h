#pragma once
// What a drawn control offers its CDDialog: wipe its area of the canvas, and
// draw itself into the canvas again. Children of a window updated with
// UpdateLayeredWindow are never painted by the system, so the battery
// dialogs' labels, pictures and buttons draw themselves on every change of
// text, state, position or visibility.

#include <windows.h>

class CDDialog;

class CDCtrl
{
public:
    virtual ~CDCtrl() = default;
    // The parent restores the pristine background under the control; nothing
    // when the parent is not a CDDialog.
    virtual void RestoreBackground();
    // Draws the control into the parent's canvas and repaints the window;
    // nothing when the parent is not a CDDialog. The argument is always 0.
    virtual void RedrawIntoParent(int reserved) = 0;

protected:
    virtual HWND GetControlWindow() const = 0;
    // The control's parent, when it is a CDDialog.
    CDDialog* GetParentDialog() const;
};
