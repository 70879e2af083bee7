#pragma once
// What the Sound main panel asks of its advanced window: the owner's calls
// (initialise from the skin, create beside the main window, place, show and
// hide with it, destroy), the few operations the Sound panels call on it, and
// its control-handler face, which the main panel enables in the hive while
// an audio system is bound and recognises as the sender of the advanced
// window's batches.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "NuvSkinTypes.h"
#include "NuvUTSControl.h"

class INuvSkinningSource;
class INuvUTSControlHandler;

class INuvAuSoundAdvancedPanel
{
public:
    virtual ~INuvAuSoundAdvancedPanel() = default;

    virtual bool Initialize(INuvSkinningSource* source, const wchar_t* itemName) = 0;
    virtual void SetFrameInterval(int32_t milliseconds) = 0;
    virtual bool Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId) = 0;
    virtual bool HasWindow() = 0;
    virtual void SetPosition(const NuvSkinPoint& point) = 0;
    virtual void Invalidate() = 0;
    virtual void Show(bool show, DWORD animationFlags) = 0;
    virtual void SetRightToLeft() = 0;
    virtual void OnHide() = 0;
    virtual void OnShow() = 0;
    virtual void Destroy() = 0;

    // Clears names when asked, then appends the panel's control names in id order.
    virtual void GetControlNames(NuvStringList& names, bool clear) = 0;
    // 1 lights the user-settings button, 2 the default-settings button.
    virtual void SelectSettingsButton(int32_t which) = 0;
    virtual void ToggleDrawer() = 0;
    virtual void CloseDrawer() = 0;
    virtual void SetSteadvolInternalAllowed(bool allowed) = 0;

    // The face the hive fans batches out to and the panel sends with; null
    // while the panel has none.
    virtual INuvUTSControlHandler* GetHandlerFace() = 0;
};

// The twenty controls of the Sound advanced window, ids 3 to 22 in id order
// (ids 0 to 2 are its tab and settings buttons and name no control).
void NuvAuSoundAdvancedControlNames(NuvStringList& names);

// Makes the advanced panel a Sound main panel holds.
using NuvAuSoundAdvancedPanelFactory = std::function<std::unique_ptr<INuvAuSoundAdvancedPanel>()>;
std::unique_ptr<INuvAuSoundAdvancedPanel> MakeAuSoundAdvancedPanel();
// Test seam; an empty factory restores the program's own.
void SetAuSoundAdvancedPanelFactory(NuvAuSoundAdvancedPanelFactory factory);
