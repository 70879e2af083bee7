#pragma once
// A push button drawn into its CDDialog's canvas from four state images. The
// button's class procedure still runs after every message, so BN_CLICKED
// reaches the dialog as usual.

#include "CDCtrl.h"
#include "CDDialog.h"

class CDButton : public CButton, public CDCtrl
{
public:
    enum State : int
    {
        StateNormal = 0,
        StateHover = 1,
        StatePressed = 2,
        StateDisabled = 3,
    };

    void RedrawIntoParent(int reserved) override;

    // Replaces the four images (normal, hover, pressed, disabled); the old
    // ones are released. The owner then enables or disables the button,
    // which redraws it.
    void SetImages(nuv::kit::KitBitmap normal, nuv::kit::KitBitmap hover, nuv::kit::KitBitmap pressed,
                   nuv::kit::KitBitmap disabled);
    Gdiplus::Bitmap* GetImage(int state) const;
    int GetState() const { return m_state; }
    Gdiplus::ARGB GetColor() const { return m_color; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND GetControlWindow() const override { return m_hWnd; }

private:
    friend bool AttachDrawnButton(CDButton&, Gdiplus::ARGB, UINT, CDDialog&);
    // A disabled button keeps its disabled image whatever the mouse does.
    void SetState(int state);
    void ReleaseImages();

    Gdiplus::ARGB m_color = 0xFF000000;
    nuv::kit::KitBitmap m_images[4];
    int m_state = StateNormal;
};

// Subclasses the parent's item as a drawn button sized to its normal image,
// which must not read 0 x 0. False, with the item left as it was, otherwise.
[[nodiscard]] bool AttachDrawnButton(CDButton& button, Gdiplus::ARGB color, UINT id, CDDialog& parent);
