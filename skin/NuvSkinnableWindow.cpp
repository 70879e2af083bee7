#include "NuvSkinnableWindow.h"

#include <commctrl.h>
#include <windowsx.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "INuvSkinningDrawer.h"
#include "NuvDib.h"
#include "NuvSkinChanges.h"
#include "NuvSkinFrameGraphics.h"
#include "NuvSkinningProperty.h"
#include "SkinLookup.h"

namespace
{
constexpr wchar_t kUntitledWindow[] = L"Untitled Window";

LPARAM PackedLParam(int32_t packed)
{
    return static_cast<LPARAM>(static_cast<uint32_t>(packed));
}

UINT FramesPushedMessage()
{
    static const UINT message = ::RegisterWindowMessageW(kSkinFramesPushedMessage);
    return message;
}

NuvSkinnableWindow* WindowObject(HWND window)
{
    return reinterpret_cast<NuvSkinnableWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

NuvSkinScreenCalls RealScreenCalls()
{
    return {&::UpdateLayeredWindowIndirect, &::BitBlt, &::EnumDisplaySettingsW};
}

NuvSkinScreenCalls& ScreenCalls()
{
    static NuvSkinScreenCalls calls = RealScreenCalls();
    return calls;
}
} // namespace

void SetSkinScreenCallsForTesting(NuvSkinScreenCalls calls)
{
    const NuvSkinScreenCalls real = RealScreenCalls();
    NuvSkinScreenCalls& current = ScreenCalls();
    current.updateLayeredWindowIndirect =
        calls.updateLayeredWindowIndirect ? calls.updateLayeredWindowIndirect : real.updateLayeredWindowIndirect;
    current.bitBlt = calls.bitBlt ? calls.bitBlt : real.bitBlt;
    current.enumDisplaySettings = calls.enumDisplaySettings ? calls.enumDisplaySettings : real.enumDisplaySettings;
}

NuvSkinnableWindow::NuvSkinnableWindow(const wchar_t* className) : m_className(className ? className : L"")
{
    // The window is always its own first handler: it draws the tree before
    // any control draws over it.
    AddHandler(static_cast<INuvEventHandler*>(this));
}

NuvSkinnableWindow::~NuvSkinnableWindow()
{
    RemoveHandler(static_cast<INuvEventHandler*>(this));
    if (m_window)
    {
        m_toolTip.Destroy();
        StopListening();
        ::DestroyWindow(m_window);
        m_window = nullptr;
    }
    // Also when the window was never created: the item outlives this object.
    StopListening();
    // Also when no WM_DESTROY came (a frame drawn before Create), and not
    // left to the members' order: the DIB must leave its DC before it goes.
    ReleaseBuffer();
}

void NuvSkinnableWindow::OnPlacementChanged(const NuvSkinRect& rect)
{
    // A new size makes BeginFrame make the buffer again, and draw.
    m_itemRect = rect;
}

bool NuvSkinnableWindow::Initialize(INuvSkinningSource* source, const wchar_t* itemName)
{
    if (m_window)
        Destroy();
    StopListening();
    m_itemRect = {};
    m_clientOffset = {};
    m_windowItem = nullptr;
    m_source = nullptr;
    m_lowFrameRate = false;
    m_opaque = false;
    if (!source)
        return false;

    INuvSkinningProperty* property = nullptr;
    if (source->FindProperty(L"LowFPS", property))
        m_lowFrameRate = property->GetValue()->boolValue;
    property = nullptr;
    if (source->FindProperty(L"Transparency", property))
        m_opaque = !property->GetValue()->boolValue;

    INuvSkinningItem* item = nullptr;
    if (!itemName || !source->FindItem(itemName, item))
        return false;
    m_source = source;
    m_windowItem = item;

    INuvSkinningPlacement* placement = nullptr;
    if (!item->GetPlacement(placement) || !placement)
        return false;
    m_itemRect = placement->GetRect();
    // The window's size follows its item's.
    placement->AddListener(this);
    m_listenedPlacement = placement;

    SetPosition(PlaceOnScreen(m_itemRect, NuvSkinExpressionPair{L"center", L"center"}));
    return m_itemRect.width != 0 && m_itemRect.height != 0;
}

bool NuvSkinnableWindow::GetWindowItem(INuvSkinningItem*& item)
{
    item = m_windowItem;
    return m_windowItem != nullptr;
}

bool NuvSkinnableWindow::GetSource(INuvSkinningSource*& source)
{
    source = m_source;
    return m_source != nullptr;
}

bool NuvSkinnableWindow::Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId)
{
    m_instance = instance;

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_PARENTDC;
    windowClass.lpfnWndProc = StaticWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(iconId));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = m_className.c_str();
    ::RegisterClassExW(&windowClass); // fails harmlessly when the class exists

    std::wstring title = kUntitledWindow;
    INuvSkinningProperty* property = nullptr;
    if (m_windowItem && m_windowItem->FindProperty(L"Title", property))
        title = property->GetValue()->text;

    if (m_rightToLeft)
        m_toolTip.SetRightToLeft();

    const DWORD extended = m_opaque ? (exStyle & ~DWORD(WS_EX_LAYERED)) : (exStyle | WS_EX_LAYERED);
    // Messages sent during creation take the default path: the handle is
    // set only once CreateWindowExW returns.
    HWND window = ::CreateWindowExW(extended, m_className.c_str(), title.c_str(), style, m_position.x, m_position.y,
                                    m_itemRect.width, m_itemRect.height, parent, nullptr, instance, this);
    if (!window)
        return false;
    m_window = window;
    m_forceFrame = true;
    ReadDisplayDepth();

    INuvSkinningPlacement* placement = nullptr;
    if (!m_listenedPlacement && m_windowItem && m_windowItem->GetPlacement(placement) && placement)
    {
        placement->AddListener(this);
        m_listenedPlacement = placement;
    }
    UpdateClientOffset();
    SetFrameInterval(m_frameInterval);
    RefreshToolTips(nullptr);
    return true;
}

void NuvSkinnableWindow::Destroy()
{
    m_toolTip.Destroy();
    StopListening();
    if (m_window)
    {
        ::DestroyWindow(m_window);
        m_window = nullptr;
    }
    ReleaseBuffer();
}

bool NuvSkinnableWindow::HasWindow()
{
    return m_window != nullptr;
}

int32_t NuvSkinnableWindow::Run()
{
    m_running = true;
    OnRunBegin();
    Invalidate();
    MSG message{};
    // -1 (an invalid call) ends the loop as well: retrying it would spin.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    m_running = false;
    OnRunEnd();
    return 0;
}

bool NuvSkinnableWindow::PlaceByAlignment(const NuvSkinExpressionPair& expressions,
                                          const INuvSkinningPlacement* reference)
{
    const NuvSkinExpressionPair dimensions{std::to_wstring(m_itemRect.width) + L"px",
                                           std::to_wstring(m_itemRect.height) + L"px"};
    NuvSkinningPlacement placement;
    const bool placed = placement.SetFromExpressions(expressions, dimensions, reference);
    SetPosition(NuvSkinPoint{placement.GetX(), placement.GetY()});
    return placed;
}

void NuvSkinnableWindow::SetPosition(const NuvSkinPoint& point)
{
    // A layered window takes its position from UpdateLayeredWindow: its next
    // frame must be pushed even when no item changed.
    if (m_opaque && m_window)
        ::SetWindowPos(m_window, nullptr, point.x, point.y, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    else if (!m_opaque && (point.x != m_position.x || point.y != m_position.y))
        m_forceFrame = true;
    m_position = point;
}

void NuvSkinnableWindow::GetPosition(NuvSkinPoint& point)
{
    point = m_position;
}

void NuvSkinnableWindow::GetBounds(NuvSkinRect& bounds)
{
    bounds = NuvSkinRect{m_position.x, m_position.y, m_itemRect.width, m_itemRect.height};
}

bool NuvSkinnableWindow::GetItemRect(NuvSkinRect& rect)
{
    if (!m_windowItem)
    {
        rect = {};
        return false;
    }
    rect = m_itemRect;
    return true;
}

void NuvSkinnableWindow::Show(bool show, DWORD animationFlags)
{
    if (!m_window)
        return;
    if (show)
        m_forceFrame = true;
    if (animationFlags)
        ::AnimateWindow(m_window, 200, animationFlags | (show ? AW_ACTIVATE : AW_HIDE));
    else
        ::ShowWindow(m_window, show ? SW_SHOW : SW_HIDE);
}

HDC* NuvSkinnableWindow::BeginFrame()
{
    m_windowDc = ::GetDC(m_window);
    if (!m_memoryDc || !m_memoryBitmap || m_frameSize.width != m_itemRect.width ||
        m_frameSize.height != m_itemRect.height)
    {
        ReleaseBuffer();
        m_frameSize = NuvSkinRect{0, 0, m_itemRect.width, m_itemRect.height};
        m_memoryDc.Reset(::CreateCompatibleDC(m_windowDc));
        // A DIB section rather than a compatible bitmap: GDI+ text drawn on a
        // compatible bitmap keeps alpha 0 under Wine, and per-pixel alpha
        // wants a 32-bpp DIB on Windows too. It stays selected for its life.
        void* bits = nullptr;
        m_memoryBitmap.Reset(nuv::CreateTopDownDib32(m_windowDc, m_frameSize.width, m_frameSize.height, bits));
        m_frameBits = m_memoryBitmap ? static_cast<uint32_t*>(bits) : nullptr;
        if (m_memoryDc && m_memoryBitmap)
            m_memoryDcBitmap = ::SelectObject(m_memoryDc.Get(), m_memoryBitmap.Get());
        m_forceFrame = true;
    }
    m_inFrame = true;
    m_frameDecided = false;
    m_frameDrawn = false;
    m_frameDc = m_memoryDc.Get();
    return &m_frameDc;
}

bool NuvSkinnableWindow::DecideFrame()
{
    m_frameDecided = true;
    const uint64_t changes = NuvSkinChangeCount();
    std::vector<NuvSkinRect> areas;
    m_framePartial = !m_forceFrame && m_bufferDrawn && m_frameBits &&
                     NuvSkinChangedAreas(m_drawnChanges, RootItemOf(m_windowItem), areas);
    m_frameAreas.clear();
    m_frameArea = {};
    if (m_framePartial)
    {
        // Only the parts inside the window count; clipped, they still do
        // not overlap.
        for (const NuvSkinRect& area : areas)
        {
            const int64_t left = std::max<int64_t>(area.x, 0), top = std::max<int64_t>(area.y, 0);
            const int64_t right = std::min<int64_t>(int64_t(area.x) + area.width, m_frameSize.width);
            const int64_t bottom = std::min<int64_t>(int64_t(area.y) + area.height, m_frameSize.height);
            if (right <= left || bottom <= top)
                continue;
            const NuvSkinRect inside{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
            m_frameArea = m_frameAreas.empty() ? inside : NuvSkinRectsBounds(m_frameArea, inside);
            m_frameAreas.push_back(inside);
        }
    }
    if (!m_forceFrame && m_bufferDrawn &&
        (changes == m_drawnChanges || (m_framePartial && m_frameArea.width == 0)))
    {
        m_drawnChanges = changes;
        m_frameDc = nullptr;
        return false;
    }
    // Changes made later in this frame (by the handlers after the window)
    // count for the next one.
    m_forceFrame = false;
    m_drawnChanges = changes;
    m_frameDrawn = true;
    if (m_frameBits)
    {
        // Every frame starts transparent, as a new DIB section did; a partial
        // one only where it draws again.
        ::GdiFlush();
        if (m_framePartial)
        {
            for (const NuvSkinRect& area : m_frameAreas)
                for (int32_t y = area.y; y < area.y + area.height; ++y)
                    std::memset(m_frameBits + size_t(y) * size_t(m_frameSize.width) + size_t(area.x), 0,
                                size_t(area.width) * 4);
        }
        else
            std::memset(m_frameBits, 0, size_t(m_frameSize.width) * size_t(m_frameSize.height) * 4);
    }
    if (m_memoryDc)
    {
        m_frameGraphics = std::make_unique<Gdiplus::Graphics>(m_memoryDc.Get());
        if (m_framePartial)
        {
            Gdiplus::Region clip(Gdiplus::Rect(0, 0, 0, 0));
            for (const NuvSkinRect& area : m_frameAreas)
                clip.Union(Gdiplus::Rect(area.x, area.y, area.width, area.height));
            m_frameGraphics->SetClip(&clip);
        }
        m_frameGraphicsScope = std::make_unique<NuvSkinFrameGraphicsScope>(
            m_memoryDc.Get(), m_frameGraphics.get(), m_framePartial ? &m_frameAreas : nullptr);
    }
    return true;
}

void NuvSkinnableWindow::EndFrame(HDC* /*frameDc*/)
{
    if (m_inFrame && !m_frameDecided)
        DecideFrame();
    if (m_frameGraphics)
        m_frameGraphics->Flush(Gdiplus::FlushIntentionSync);
    m_frameGraphicsScope.reset();
    m_frameGraphics.reset();
    if (m_frameDrawn)
    {
        m_bufferDrawn = true;
        ::GdiFlush();
        if (m_frameObserver && m_frameBits)
            m_frameObserver(NuvSkinFrame{m_frameBits, m_frameSize.width, m_frameSize.height});
    }
    // Nothing new: a layered window keeps what it shows.
    const bool shown = m_opaque ? CopyToWindow() : !m_frameDrawn || PushLayered();
    if (!shown)
    {
        // The screen keeps an older frame than the buffer, which a partial
        // frame would not mend: the next tick draws and pushes a whole one.
        m_forceFrame = true;
        // A low-frame-rate skin has no tick to come: one is asked for, at the
        // timer's own pace, since a paint asked for at once would spin for as
        // long as the screen refuses.
        if (m_frameInterval == 0 && m_window)
            ::SetTimer(m_window, kSkinFrameTimerId, kSkinDefaultFrameInterval, StaticTimerProc);
    }
    else if (m_frameDrawn)
        ++m_framesPushed;
    ReleaseFrame();
}

bool NuvSkinnableWindow::PushLayered()
{
    // Below 32 bits per pixel per-pixel alpha does not work: black (the
    // untouched background) becomes the transparent colour instead.
    const DWORD flag = m_colorKeyed ? ULW_COLORKEY : ULW_ALPHA;
    const COLORREF key = m_colorKeyed ? RGB(0, 0, 0) : RGB(0xFF, 0xFF, 0xFF); // ULW_ALPHA ignores it
    POINT destination{m_position.x, m_position.y};
    SIZE size{m_frameSize.width, m_frameSize.height};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // A partial frame names the part that changed: the rest of the window's
    // surface need not be copied again.
    RECT dirty{m_frameArea.x, m_frameArea.y, m_frameArea.x + m_frameArea.width, m_frameArea.y + m_frameArea.height};
    const UPDATELAYEREDWINDOWINFO info{sizeof info, m_windowDc, &destination, &size, m_memoryDc.Get(), &source,
                                       key,         &blend,      flag,         m_framePartial ? &dirty : nullptr};
    m_lastLayeredFlag = flag;
    return ScreenCalls().updateLayeredWindowIndirect(m_window, &info) != FALSE;
}

bool NuvSkinnableWindow::CopyToWindow()
{
    // What this frame drew, and what the update region asks for (a part
    // uncovered, Invalidate), which the kept frame holds whether drawn now
    // or before. A tick with nothing new touches nothing.
    std::vector<NuvSkinRect> parts;
    if (m_frameDrawn && m_framePartial)
        parts = m_frameAreas;
    else if (m_frameDrawn)
        parts.push_back(m_frameSize);
    std::optional<nuv::ScopedPaint> validate;
    RECT update{};
    if (::GetUpdateRect(m_window, &update, FALSE))
    {
        validate.emplace(m_window);
        if (m_bufferDrawn)
            NuvSkinAddArea(parts, NuvSkinRect{update.left, update.top, update.right - update.left,
                                              update.bottom - update.top});
    }
    bool copied = true;
    for (const NuvSkinRect& part : parts)
        copied = ScreenCalls().bitBlt(m_windowDc, part.x, part.y, part.width, part.height, m_memoryDc.Get(), part.x,
                                      part.y, SRCCOPY) &&
                 copied;
    return copied;
}

void NuvSkinnableWindow::ReadDisplayDepth()
{
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    m_colorKeyed = ScreenCalls().enumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmBitsPerPel < 32;
}

void NuvSkinnableWindow::ReleaseFrame()
{
    m_frameGraphicsScope.reset();
    m_frameGraphics.reset();
    if (m_windowDc)
        ::ReleaseDC(m_window, m_windowDc);
    m_windowDc = nullptr;
    m_frameDc = nullptr;
    m_inFrame = false;
}

void NuvSkinnableWindow::ReleaseBuffer()
{
    // DeleteObject refuses a bitmap still selected into a DC, and DeleteDC
    // leaves it behind.
    if (m_memoryDc && m_memoryDcBitmap)
        ::SelectObject(m_memoryDc.Get(), m_memoryDcBitmap);
    m_memoryDcBitmap = nullptr;
    m_memoryBitmap.Reset();
    m_memoryDc.Reset();
    m_frameBits = nullptr;
    m_frameSize = {};
    m_bufferDrawn = false;
}

void NuvSkinnableWindow::Invalidate()
{
    // Controls tell their owner of changes from the moment they are bound,
    // which may be before Create: without a window InvalidateRect(null)
    // would repaint every window of the desktop, and a layered frame would
    // be drawn for nobody.
    m_forceFrame = true;
    if (!m_window)
        return;
    if (m_opaque)
    {
        ::InvalidateRect(m_window, nullptr, FALSE);
        return;
    }
    NuvSkinEvent paint;
    paint.sender = static_cast<INuvEventHandler*>(this);
    paint.type = SkinEventPaint;
    DispatchEvent(&paint);
}

void NuvSkinnableWindow::SetFrameInterval(int32_t milliseconds)
{
    m_frameInterval = milliseconds;
}

int32_t NuvSkinnableWindow::GetFrameInterval()
{
    return m_frameInterval;
}

void NuvSkinnableWindow::SetRightToLeft()
{
    m_rightToLeft = true;
    m_toolTip.SetRightToLeft();
}

void NuvSkinnableWindow::SetLowFrameRate(bool lowFrameRate)
{
    m_lowFrameRate = lowFrameRate;
}

void NuvSkinnableWindow::OnShowWindow(WPARAM, LPARAM) {}

void NuvSkinnableWindow::RefreshToolTips(INuvSkinningItem* item)
{
    if (!item)
        item = m_windowItem;
    if (!item)
        return;
    if (item == m_windowItem)
    {
        m_toolTip.Destroy();
        // Tools belong to the window: without one there is nothing to add them to.
        if (!m_window)
            return;
        m_toolTip.Create(m_window, m_instance);
    }
    INuvSkinningDrawer* drawer = nullptr;
    if (item->GetDrawer(drawer) && drawer && !drawer->IsVisible())
        return;
    const wchar_t* tip = item->GetToolTip();
    INuvSkinningPlacement* placement = nullptr;
    if (tip && *tip && item->GetPlacement(placement) && placement)
    {
        if (item->IsRightToLeft())
            m_toolTip.SetRightToLeft();
        const NuvSkinRect r = placement->GetRect();
        m_toolTip.AddTool(RECT{r.x, r.y, r.x + r.width, r.y + r.height}, tip);
    }
    for (int32_t i = 0; i < item->GetChildCount(); ++i)
    {
        INuvSkinningItem* child = nullptr;
        if (item->GetChild(i, child) && child)
            RefreshToolTips(child);
    }
}

void NuvSkinnableWindow::OnRunBegin() {}

void NuvSkinnableWindow::OnRunEnd() {}

void NuvSkinnableWindow::ClientToWindowPoint(NuvSkinPoint& point)
{
    point.x += m_clientOffset.x;
    point.y += m_clientOffset.y;
}

void NuvSkinnableWindow::UpdateClientOffset()
{
    if (!m_window)
        return;
    RECT client{};
    RECT window{};
    ::GetClientRect(m_window, &client);
    POINT origin{client.left, client.top};
    ::ClientToScreen(m_window, &origin);
    ::GetWindowRect(m_window, &window);
    m_clientOffset = NuvSkinPoint{origin.x - window.left, origin.y - window.top};
}

void NuvSkinnableWindow::Deliver(SkinEventType type, int32_t param)
{
    NuvSkinEvent event;
    event.type = type;
    event.param = param;
    DispatchEvent(&event);
}

LRESULT NuvSkinnableWindow::OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, SkinEventType type,
                                           bool windowPoint)
{
    NuvSkinPoint point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (windowPoint)
        ClientToWindowPoint(point);
    const int32_t packed = MakeSkinEventPoint(point.x, point.y);
    Deliver(type, packed);
    if (type == SkinEventLeftDown && NuvCapture::Instance().captured && m_window)
    {
        // The release may happen outside the window; the leave notice then
        // frees the control that holds the mouse.
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_window;
        ::TrackMouseEvent(&track);
    }
    const LPARAM packedParam = PackedLParam(packed);
    RelayToToolTip(message, wParam, packedParam);
    return ::DefWindowProcW(m_window, message, wParam, packedParam);
}

void NuvSkinnableWindow::RelayToToolTip(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_toolTip.GetWindow())
        return;
    MSG relayed{};
    relayed.hwnd = m_window;
    relayed.message = message;
    relayed.wParam = wParam;
    relayed.lParam = lParam;
    relayed.time = 0;
    relayed.pt = POINT{LOWORD(lParam), HIWORD(lParam)};
    ::SendMessageW(m_toolTip.GetWindow(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

LRESULT NuvSkinnableWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == FramesPushedMessage() && message != 0)
        return static_cast<LRESULT>(m_framesPushed);
    switch (message)
    {
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        return OnMouseMessage(message, wParam, lParam, SkinEventMouseMove, true);
    case WM_LBUTTONDOWN:
        return OnMouseMessage(message, wParam, lParam, SkinEventLeftDown, true);
    case WM_NCLBUTTONDOWN:
        // Non-client points are screen points; the panels post client points
        // with these messages, so they are taken as they come.
        return OnMouseMessage(message, wParam, lParam, SkinEventLeftDown, false);
    case WM_LBUTTONUP:
        return OnMouseMessage(message, wParam, lParam, SkinEventLeftUp, true);
    case WM_NCLBUTTONUP:
        return OnMouseMessage(message, wParam, lParam, SkinEventLeftUp, false);
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        return OnMouseMessage(message, wParam, lParam, SkinEventRightDown, true);
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
        return OnMouseMessage(message, wParam, lParam, SkinEventRightUp, true);
    case WM_CLOSE:
        Destroy();
        return 0;
    case WM_MOVE:
        UpdateClientOffset();
        RelayToToolTip(message, wParam, lParam);
        return 0;
    case WM_MOVING:
        if (const auto* proposed = reinterpret_cast<const RECT*>(lParam))
            SetPosition(NuvSkinPoint{proposed->left, proposed->top});
        RelayToToolTip(message, wParam, lParam);
        return 0;
    case WM_DISPLAYCHANGE:
        // The colour-key rule of a layered frame follows the depth.
        ReadDisplayDepth();
        m_forceFrame = true;
        break;
    case WM_DESTROY:
        ::KillTimer(m_window, kSkinFrameTimerId);
        ReleaseBuffer();
        try
        {
            Deliver(SkinEventRemoved, 0);
        }
        catch (...)
        {
            // The window is gone whatever the handler did: a loop left
            // running would keep an invisible program alive.
            if (m_running)
                ::PostQuitMessage(0);
            throw;
        }
        if (m_running)
            ::PostQuitMessage(0);
        break;
    case WM_PAINT:
        // Met inside a frame, the paint waits for that frame's end, and
        // DefWindowProc below validates the part it asks for meanwhile: the
        // frame after it is a whole one, so no uncovered part stays blank.
        if (m_drawingFrame)
            m_forceFrame = true;
        Deliver(SkinEventPaint, m_frameInterval);
        break;
    case WM_SHOWWINDOW:
        if (wParam)
            OnShow();
        else
            OnHide();
        OnShowWindow(wParam, lParam);
        break;
    case WM_SYSCOMMAND:
        // Compared exactly, as the panels send them; a system menu's command
        // with its low bits set does not count.
        if (wParam == SC_MINIMIZE)
            OnHide();
        else if (wParam == SC_RESTORE)
            OnShow();
        break;
    case WM_MOUSELEAVE:
        NuvCapture::Instance().captured = nullptr;
        break;
    default:
        break;
    }
    RelayToToolTip(message, wParam, lParam);
    return ::DefWindowProcW(m_window, message, wParam, lParam);
}

void NuvSkinnableWindow::OnTimer(UINT_PTR timerId, DWORD)
{
    if (timerId != kSkinFrameTimerId)
        return;
    // Without a frame interval the tick is the one a refused push asked for.
    if (m_frameInterval == 0 && m_window)
        ::KillTimer(m_window, kSkinFrameTimerId);
    // An opaque window too: through WM_PAINT every tick would copy the whole
    // kept frame into the window, changed or not.
    Deliver(SkinEventPaint, m_frameInterval);
}

void NuvSkinnableWindow::OnHide()
{
    if (m_window)
        ::KillTimer(m_window, kSkinFrameTimerId);
}

void NuvSkinnableWindow::OnShow()
{
    if (!m_window)
        return;
    m_forceFrame = true;
    if (m_frameInterval == -1)
        m_frameInterval = kSkinDefaultFrameInterval;
    if (m_frameInterval == 0)
        return;
    ::SetTimer(m_window, kSkinFrameTimerId, static_cast<UINT>(m_frameInterval), StaticTimerProc);
}

bool NuvSkinnableWindow::HandleEvent(NuvSkinEvent* event)
{
    if (event && event->type == SkinEventPaint && m_windowItem && event->data)
    {
        HDC* dc = static_cast<HDC*>(event->data);
        if (dc == &m_frameDc && m_inFrame && !m_frameDecided)
            DecideFrame();
        INuvSkinningDrawer* drawer = nullptr;
        if (*dc && m_windowItem->GetDrawer(drawer) && drawer)
            drawer->Draw(*dc, true, nullptr);
    }
    return true;
}

bool NuvSkinnableWindow::DispatchEvent(NuvSkinEvent* event)
{
    if (!event)
        return false;
    if (event->type != SkinEventPaint)
        return NuvEventQueue::DispatchEvent(event);
    if (m_drawingFrame)
    {
        // The latest request wins: it is the one drawn after this frame.
        m_pendingPaint = *event;
        m_paintPending = true;
        return true;
    }
    NuvSkinEvent paint = *event;
    for (;;)
    {
        m_drawingFrame = true;
        try
        {
            HDC* frame = BeginFrame();
            paint.data = frame;
            NuvEventQueue::DispatchEvent(&paint);
            EndFrame(frame);
        }
        catch (...)
        {
            // The window procedure swallows what a handler throws: left set,
            // the flag would defer every later paint and the window would
            // never draw again, holding the frame's DCs.
            m_drawingFrame = false;
            m_paintPending = false;
            ReleaseFrame();
            // The kept frame may be half drawn.
            m_forceFrame = true;
            throw;
        }
        m_drawingFrame = false;
        if (!m_paintPending)
            break;
        m_paintPending = false;
        paint = m_pendingPaint;
    }
    return true;
}

void NuvSkinnableWindow::StopListening()
{
    if (m_listenedPlacement)
        m_listenedPlacement->RemoveListener(this);
    m_listenedPlacement = nullptr;
}

LRESULT CALLBACK NuvSkinnableWindow::StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
    {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    NuvSkinnableWindow* self = WindowObject(window);
    if (!self || self->m_window != window)
        return ::DefWindowProcW(window, message, wParam, lParam);
    try
    {
        const LRESULT result = self->WindowProc(message, wParam, lParam);
        if (message == WM_NCDESTROY)
        {
            // Windows destroys owned windows with their owner: the object
            // must not keep a handle that may soon name another window.
            ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            self->m_window = nullptr;
        }
        return result;
    }
    catch (...)
    {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

VOID CALLBACK NuvSkinnableWindow::StaticTimerProc(HWND window, UINT, UINT_PTR timerId, DWORD time)
{
    NuvSkinnableWindow* self = WindowObject(window);
    if (!self || self->m_window != window)
        return;
    try
    {
        self->OnTimer(timerId, time);
    }
    catch (...)
    {
        // A frame is lost; the next tick draws again.
    }
}
