#pragma once
// The skinned top-level window every panel derives from. It shows one item of
// a skin (its window item, "Application Window" or "Advanced Window") with the
// item's subtree, turns Windows messages into skin events and delivers them
// through its own queue: to itself first (it draws the item tree on every
// paint), then to the controls and the panel in registration order.
//
// Every frame is drawn into an off-screen 32-bpp DIB section, kept from frame
// to frame, and put on the screen either with UpdateLayeredWindow (per-pixel
// alpha) or, for an opaque window ("Transparency" false), by copying it into
// the window. Timer 2001 delivers a paint event while the window is shown;
// the tree is drawn and pushed only when an item changed since the last
// frame (NuvSkinChanges.h), and always for the first frame after Show, a
// size change, a display change, Invalidate and a push that failed. An
// opaque window's WM_PAINT copies what it asks for from the kept frame.
// Tooltips come from the items.
//
// The panels override the virtual operations and read several fields
// directly, so the declaration order of both is part of the contract.
// GUI thread only.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "INuvSkinningItem.h"
#include "INuvSkinningSource.h"
#include "NuvEventQueue.h"
#include "NuvScopedWin.h"
#include "NuvSkinTypes.h"
#include "NuvSkinningPlacement.h"
#include "NuvToolTipWindow.h"

namespace Gdiplus
{
class Graphics;
}
class NuvSkinFrameGraphicsScope;

// The frame timer of every skinned window.
constexpr UINT_PTR kSkinFrameTimerId = 2001;
// What a frame interval of -1 becomes when the timer starts.
constexpr int32_t kSkinDefaultFrameInterval = 50;
// Registered message a skinned window answers with GetFramesPushed.
constexpr wchar_t kSkinFramesPushedMessage[] = L"NuvSkinFramesPushed";

// The calls that put frames on the screen and read the display's depth, as
// Windows declares them. A member left null is the real call.
struct NuvSkinScreenCalls
{
    decltype(&::UpdateLayeredWindowIndirect) updateLayeredWindowIndirect = nullptr;
    decltype(&::BitBlt) bitBlt = nullptr;
    decltype(&::EnumDisplaySettingsW) enumDisplaySettings = nullptr;
};
// For the tests: what a failed push or another display depth does.
void SetSkinScreenCallsForTesting(NuvSkinScreenCalls calls);

// One drawn frame as EndFrame is about to put it on the screen: pre-multiplied
// BGRA, top-down, width * height pixels. Valid only during the call.
struct NuvSkinFrame
{
    const uint32_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

class NuvSkinnableWindow : public INuvSkinningPlacementNotify, public INuvEventHandler, public NuvEventQueue
{
public:
    explicit NuvSkinnableWindow(const wchar_t* className);
    ~NuvSkinnableWindow() override;
    // The class its window is registered with (other programs find it by it).
    const std::wstring& WindowClassName() const { return m_className; }

    void OnPlacementChanged(const NuvSkinRect& rect) override;
    virtual bool Initialize(INuvSkinningSource* source, const wchar_t* itemName);
    virtual bool GetWindowItem(INuvSkinningItem*& item);
    virtual bool Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId);
    virtual void Destroy();
    virtual bool HasWindow();
    // The message loop of the thread, until WM_QUIT.
    virtual int32_t Run();
    virtual bool PlaceByAlignment(const NuvSkinExpressionPair& expressions, const INuvSkinningPlacement* reference);
    // An opaque window moves at once; a layered one with its next frame.
    virtual void SetPosition(const NuvSkinPoint& point);
    virtual void GetPosition(NuvSkinPoint& point);
    virtual void GetBounds(NuvSkinRect& bounds);
    virtual bool GetItemRect(NuvSkinRect& rect);
    // flags: AnimateWindow's AW_ flags, 0 for ShowWindow.
    virtual void Show(bool show, DWORD animationFlags);
    virtual HDC* BeginFrame();
    virtual void EndFrame(HDC* frameDc);
    virtual void Invalidate();
    // Takes effect the next time the frame timer starts; 0 runs no timer.
    virtual void SetFrameInterval(int32_t milliseconds);
    virtual int32_t GetFrameInterval();
    virtual void SetRightToLeft();
    virtual void SetLowFrameRate(bool lowFrameRate);
    virtual void OnShowWindow(WPARAM wParam, LPARAM lParam);
    // Null: the whole window item, rebuilding the tooltip control first.
    virtual void RefreshToolTips(INuvSkinningItem* item);
    virtual void OnRunBegin();
    virtual void OnRunEnd();
    virtual void ClientToWindowPoint(NuvSkinPoint& point);
    virtual void UpdateClientOffset();
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void OnTimer(UINT_PTR timerId, DWORD time);
    virtual void OnHide();
    virtual void OnShow();

    // INuvEventHandler: draws the window item's tree on paint events.
    bool HandleEvent(NuvSkinEvent* event) override;
    // NuvEventQueue: frames paint events between BeginFrame and EndFrame.
    bool DispatchEvent(NuvSkinEvent* event) override;

    bool GetSource(INuvSkinningSource*& source);
    HWND GetWindow() const { return m_window; }
    bool IsOpaque() const { return m_opaque; }
    bool IsLowFrameRate() const { return m_lowFrameRate; }
    // Called with every frame before it goes to the screen; for the viewer's
    // frame shots and the tests. Empty by default.
    void SetFrameObserver(std::function<void(const NuvSkinFrame&)> observer) { m_frameObserver = std::move(observer); }
    // The UpdateLayeredWindow flag of the last layered frame (ULW_ALPHA, or
    // ULW_COLORKEY below 32 bits per pixel); 0 before the first.
    DWORD GetLastLayeredFlag() const { return m_lastLayeredFlag; }
    // Drawn frames put on the screen (UpdateLayeredWindow or the opaque copy)
    // since Create; a failed push does not count, nor an opaque window's
    // WM_PAINT copying the kept frame again. Another process reads it with the
    // registered message kSkinFramesPushedMessage: the rig's CPU script
    // counts frames from outside.
    uint32_t GetFramesPushed() const { return m_framesPushed; }

    static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static VOID CALLBACK StaticTimerProc(HWND window, UINT message, UINT_PTR timerId, DWORD time);

protected:
    // The event a mouse message becomes, with the packed point it carries.
    LRESULT OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, SkinEventType type, bool windowPoint);
    void Deliver(SkinEventType type, int32_t param);
    void RelayToToolTip(UINT message, WPARAM wParam, LPARAM lParam);
    void StopListening();
    // Ends a frame without putting it on the screen: the frame's Graphics
    // and the window DC go; the kept buffer stays.
    void ReleaseFrame();

    std::wstring m_className;
    HWND m_window = nullptr;
    INuvSkinningSource* m_source = nullptr;
    INuvSkinningItem* m_windowItem = nullptr;
    NuvSkinPoint m_position;
    NuvSkinRect m_itemRect;
    // The window DC and the frame DC slot are valid between BeginFrame and
    // EndFrame; paint events carry &m_frameDc. The slot is emptied for the
    // rest of a frame that has nothing new to draw, so the controls draw
    // nothing either. The memory DC and its DIB section are kept, the DIB
    // selected into the DC until ReleaseBuffer.
    HDC m_windowDc = nullptr;
    nuv::ScopedMemoryDc m_memoryDc;
    nuv::ScopedBitmap m_memoryBitmap;
    HGDIOBJ m_memoryDcBitmap = nullptr; // the DC's own, selected back before the DIB is freed
    HDC m_frameDc = nullptr;
    HINSTANCE m_instance = nullptr;
    int32_t m_frameInterval = -1;
    bool m_lowFrameRate = false;
    bool m_opaque = true;
    bool m_rightToLeft = false;
    NuvSkinPoint m_clientOffset;
    NuvToolTipWindow m_toolTip;

private:
    // Whether this frame draws: it does when it must (m_forceFrame) or when
    // an item changed since the last drawn frame; otherwise the frame DC slot
    // is emptied. Made once per frame, by the window's own paint handling
    // (after a panel's override refreshed its meters) or at EndFrame.
    bool DecideFrame();
    // Frees the memory DC and its DIB section: the size changed or the
    // window is gone.
    void ReleaseBuffer();
    // Put the frame on the screen; false when Windows refused.
    bool PushLayered();
    bool CopyToWindow();
    // Below 32 bits per pixel a layered frame goes with a colour key.
    void ReadDisplayDepth();

    // The bits of the kept frame DIB and its size.
    uint32_t* m_frameBits = nullptr;
    NuvSkinRect m_frameSize;
    // The DIB holds a drawn frame (an opaque window copies it again when
    // WM_PAINT finds nothing new).
    bool m_bufferDrawn = false;
    bool m_inFrame = false;
    bool m_frameDecided = false;
    bool m_frameDrawn = false;
    bool m_forceFrame = true;
    uint64_t m_drawnChanges = 0;
    // The area a partial frame redraws (every change since the last frame
    // had a known extent).
    bool m_framePartial = false;
    std::vector<NuvSkinRect> m_frameAreas;
    NuvSkinRect m_frameArea; // their bounds
    std::unique_ptr<Gdiplus::Graphics> m_frameGraphics;
    std::unique_ptr<NuvSkinFrameGraphicsScope> m_frameGraphicsScope;
    // A handler may ask for a paint while a frame is drawn (Invalidate on a
    // layered window paints at once). Drawing it there would replace the
    // frame's DC and bitmap under the outer frame; it is drawn after instead.
    bool m_drawingFrame = false;
    bool m_paintPending = false;
    NuvSkinEvent m_pendingPaint;
    // Only the window whose Run is active ends the message loop when it is
    // destroyed: closing a secondary window must not end the program.
    bool m_running = false;
    // The placement the window listens to (its window item's).
    INuvSkinningPlacement* m_listenedPlacement = nullptr;
    std::function<void(const NuvSkinFrame&)> m_frameObserver;
    DWORD m_lastLayeredFlag = 0;
    uint32_t m_framesPushed = 0;
    // Read at Create and on WM_DISPLAYCHANGE: asking at every push cost a
    // call into the display driver per frame.
    bool m_colorKeyed = false;
};
