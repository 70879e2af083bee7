/*
 * Runs NuvSkinnableWindow against real Windows windows: creation, placement, timing, mouse and
 * tooltip messages, the run loop, and what is drawn and pushed to the screen. A test usually
 * builds a TestSkin, initializes and creates a TestWindow on one of its items, then pumps messages
 * or calls OnTimer and Invalidate directly so that frames happen at known points. Frames are
 * counted at three levels: TestWindow counts those begun and ended, a frame observer sees those
 * drawn, and g_screen logs the calls that push them. The globals exist because Windows callbacks
 * and replaced screen calls are plain functions, so a test must set them before use.
 */
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "INuvSkinningDrawer.h"
#include "NuvScopedSeam.h"
#include "NuvScopedWin.h"
#include "NuvSkinAnimation.h"
#include "NuvSkinnableButton.h"
#include "NuvSkinnableMeter.h"
#include "NuvSkinnableSlider.h"
#include "NuvSkinnableWindow.h"
#include "NuvSkinningPlacement.h"
#include "WindowTestSupport.h"

namespace
{
constexpr wchar_t kWindowClass[] = L"NuvSkinTestWindow";

const std::wstring kFont = L"<Font><Face>Tahoma</Face><Size>9pt</Size><Color>#FFFFFFFF</Color></Font>";

// A 120x80 window item with tooltips on nested and hidden items, and a second
// window item without a title.
std::wstring WindowItems()
{
    // The tests sample fixed points of this layout. Knob covers x 10 to 39 and y 10 to 29, so
    // 15,15 shows the knob's colour, while 0,0 shows the back image. Four items carry a tooltip
    // and Plain has none.
    return ItemXml(L"Application Window", 0, 0, 120, 80,
                   L"<Property Name=\"Title\">Test Title</Property><Image>back.png</Image>" +
                       ItemXml(L"Knob", 10, 10, 30, 20, L"<Image>knob.png</Image><ToolTip>Knob tip</ToolTip>") +
                       ItemXml(L"Label", 10, 40, 100, 20, L"<Text>Hi</Text><ToolTip>Label tip</ToolTip>") +
                       ItemXml(L"Group", 60, 10, 50, 20,
                               L"<ToolTip>Group tip</ToolTip>" +
                                   ItemXml(L"Inner", 0, 0, 10, 10, L"<ToolTip>Inner tip</ToolTip>")) +
                       ItemXml(L"Plain", 0, 60, 10, 10)) +
           ItemXml(L"Other Window", 0, 0, 60, 40, L"<Image>knob.png</Image>");
}

// Solid colours with alpha in the top byte, then red, green and blue. Both are opaque, so a screen
// pixel can be compared with RGB() of the same bytes.
const std::vector<TestSkin::Image> kImages{{"back.png", 120, 80, 0xFF203040}, {"knob.png", 30, 20, 0xFFE0A000}};

// Counts timer ticks and frames by overriding the window's own steps and passing each on to the
// base class, and opens the tooltip window and the kept bitmap to the tests.
class TestWindow : public NuvSkinnableWindow
{
public:
    TestWindow() : NuvSkinnableWindow(kWindowClass) {}

    void OnTimer(UINT_PTR timerId, DWORD time) override
    {
        // Other timer ids still reach the base but are not counted, so timerTicks speaks for the
        // frame timer alone.
        if (timerId == kSkinFrameTimerId)
            ++timerTicks;
        NuvSkinnableWindow::OnTimer(timerId, time);
    }
    HDC* BeginFrame() override
    {
        // The depth is above zero here when a frame has begun and not ended, so nestedBegins stays
        // 0 as long as no paint runs inside another.
        if (frameDepth > 0)
            ++nestedBegins;
        ++frameDepth;
        return NuvSkinnableWindow::BeginFrame();
    }
    void EndFrame(HDC* frameDc) override
    {
        // The base finishes first, so whatever it does while ending the frame still sees a depth
        // above zero. frames also counts ticks that changed nothing and pushed nothing; use the
        // observer or GetFramesPushed to count real pushes.
        NuvSkinnableWindow::EndFrame(frameDc);
        --frameDepth;
        ++frames;
    }
    NuvToolTipWindow& ToolTip() { return m_toolTip; }
    HBITMAP KeptDib() const { return m_memoryBitmap.Get(); }

    int timerTicks = 0;
    int frameDepth = 0;
    int nestedBegins = 0;
    int frames = 0;
};

class Recorder : public INuvEventHandler
{
public:
    bool HandleEvent(NuvSkinEvent* event) override
    {
        // Stored before onEvent runs, so the event is on record even when onEvent throws or sets
        // off further events. The copy is shallow: sender and data are bare pointers, fit for
        // comparing later but not for following.
        events.push_back(*event);
        if (onEvent)
            onEvent(*event);
        return false;
    }
    int Count(SkinEventType type) const
    {
        int count = 0;
        for (const NuvSkinEvent& e : events)
            count += e.type == type ? 1 : 0;
        return count;
    }
    bool Saw(SkinEventType type, int32_t param) const
    {
        for (const NuvSkinEvent& e : events)
            if (e.type == type && e.param == param)
                return true;
        return false;
    }

    std::vector<NuvSkinEvent> events;
    std::function<void(const NuvSkinEvent&)> onEvent;
};

RECT WindowRect(HWND window)
{
    // Zeroed first, so a failed call gives an empty rectangle and not leftover stack values.
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

class SkinnableWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Away from every window: a cursor over a new window sends it moves.
        ::SetCursorPos(1, 1);
        // NuvCapture is one shared instance. A control left in it by an earlier test would change
        // how this test's window treats the mouse, hence the reset on both sides.
        NuvCapture::Instance().Reset();
    }
    void TearDown() override { NuvCapture::Instance().Reset(); }

    // A skin with the given Application properties, opened once per test.
    TestSkin& Skin(const std::wstring& properties = L"")
    {
        m_skin = std::make_unique<TestSkin>(L"window.zip", properties + kFont, WindowItems(), kImages);
        return *m_skin;
    }
    bool Make(TestWindow& window, const wchar_t* item = L"Application Window", HWND parent = nullptr)
    {
        // The plain skin is built only when the test has none yet, so a test that needs special
        // properties or items must fill m_skin before it calls Make.
        if (!m_skin)
            Skin();
        // The order matters: Initialize binds the window to its item, and Create then makes the
        // Windows window for it. The chain stops at the first failure, so a skin that did not open
        // is not handed to Initialize.
        return m_skin->Opened() && window.Initialize(&m_skin->Source(), item) &&
               window.Create(::GetModuleHandleW(nullptr), parent, WS_POPUP, WS_EX_LAYERED, 0);
    }

    // A fixture member, so it outlives the windows that are local to a test body and were given a
    // pointer to its source.
    std::unique_ptr<TestSkin> m_skin;
};

TEST_F(SkinnableWindow, IsLayeredUnlessTheSkinTurnsTransparencyOff)
{
    const struct
    {
        const wchar_t* properties;
        // The extended style handed to Create. The skin overrules it both ways: 0 still gives a
        // layered window, and WS_EX_LAYERED is dropped when Transparency is false.
        DWORD requested;
        bool layered;
    } cases[] = {
        {L"", 0, true},
        {L"", WS_EX_LAYERED, true},
        {L"<Property Name=\"Transparency\">true</Property>", 0, true},
        {L"<Property Name=\"Transparency\">false</Property>", WS_EX_LAYERED, false},
    };
    for (const auto& c : cases)
    {
        Skin(c.properties);
        // Local to the loop body, so the window is gone before the next pass replaces the skin it
        // was initialized on.
        TestWindow window;
        ASSERT_TRUE(window.Initialize(&m_skin->Source(), L"Application Window"));
        ASSERT_TRUE(window.Create(::GetModuleHandleW(nullptr), nullptr, WS_POPUP, c.requested, 0));
        EXPECT_EQ((::GetWindowLongW(window.GetWindow(), GWL_EXSTYLE) & WS_EX_LAYERED) != 0, c.layered)
            << testing::PrintToString(std::wstring(c.properties));
        EXPECT_EQ(window.IsOpaque(), !c.layered);
    }
}

TEST_F(SkinnableWindow, InitializeTakesTheItemsSizeAndCentresIt)
{
    TestWindow window;
    Skin(L"<Property Name=\"LowFPS\">true</Property>");
    EXPECT_FALSE(window.Initialize(nullptr, L"Application Window"));
    EXPECT_FALSE(window.Initialize(&m_skin->Source(), L"No Such Window"));
    INuvSkinningItem* item = nullptr;
    EXPECT_FALSE(window.GetWindowItem(item));
    // Filled with ones, so the check below shows that a failing GetItemRect clears the rectangle
    // and does not just leave it.
    NuvSkinRect rect{1, 1, 1, 1};
    EXPECT_FALSE(window.GetItemRect(rect));
    EXPECT_EQ(rect, NuvSkinRect{});

    // The item is named "Application Window"; the lookup ignores case.
    ASSERT_TRUE(window.Initialize(&m_skin->Source(), L"application window"));
    EXPECT_TRUE(window.IsLowFrameRate());
    NuvSkinRect bounds;
    window.GetBounds(bounds);
    EXPECT_EQ(bounds.width, 120);
    EXPECT_EQ(bounds.height, 80);
    EXPECT_EQ(bounds.x, (::GetSystemMetrics(SM_CXSCREEN) - 120) / 2);
    EXPECT_EQ(bounds.y, (::GetSystemMetrics(SM_CYSCREEN) - 80) / 2);

    // The window keeps following its item's size.
    item = m_skin->Item(L"Application Window");
    INuvSkinningPlacement* placement = nullptr;
    ASSERT_TRUE(item->GetPlacement(placement));
    // Changes the item and not the window. GetItemRect has to answer with the new size without
    // another Initialize.
    placement->SetRect(NuvSkinRect{0, 0, 90, 70});
    window.GetItemRect(rect);
    EXPECT_EQ(rect, (NuvSkinRect{0, 0, 90, 70}));
    placement->SetRect(NuvSkinRect{0, 0, 120, 80});
}

TEST_F(SkinnableWindow, PlaceByAlignmentPositionsTheWindowsSizeInAReference)
{
    TestWindow window;
    Skin();
    ASSERT_TRUE(window.Initialize(&m_skin->Source(), L"Application Window"));
    NuvSkinningPlacement reference;
    reference.SetRect(NuvSkinRect{100, 50, 400, 300});
    EXPECT_TRUE(window.PlaceByAlignment(NuvSkinExpressionPair{L"center", L"right"}, &reference));
    NuvSkinPoint position;
    window.GetPosition(position);
    // The reference starts at 100,50 and is 400x300. "center" gives x = 100 + (400 - 120) / 2 =
    // 240. "right" on the vertical axis means the far edge, so y = 50 + 300 - 80 = 270.
    EXPECT_EQ(position, (NuvSkinPoint{100 + (400 - 120) / 2, 50 + 300 - 80}));
    // Plain numbers are pixel offsets, with or without "px", and work without a reference.
    EXPECT_TRUE(window.PlaceByAlignment(NuvSkinExpressionPair{L"10px", L"20"}, nullptr));
    window.GetPosition(position);
    EXPECT_EQ(position, (NuvSkinPoint{10, 20}));
}

TEST_F(SkinnableWindow, TitleComesFromTheItemOrIsUntitled)
{
    TestWindow titled;
    TestWindow untitled;
    ASSERT_TRUE(Make(titled));
    ASSERT_TRUE(Make(untitled, L"Other Window"));
    wchar_t text[64] = {};
    ::GetWindowTextW(titled.GetWindow(), text, 64);
    EXPECT_STREQ(text, L"Test Title");
    ::GetWindowTextW(untitled.GetWindow(), text, 64);
    EXPECT_STREQ(text, L"Untitled Window");
}

TEST_F(SkinnableWindow, FrameIntervalMinusOneBecomesFiftyAtShowAndStays)
{
    TestWindow window;
    ASSERT_TRUE(Make(window));
    // -1 means that no interval has been chosen. The first Show replaces it with 50, and the
    // second Show finds 50 and keeps it.
    EXPECT_EQ(window.GetFrameInterval(), -1);
    window.Show(true, 0);
    EXPECT_EQ(window.GetFrameInterval(), 50);
    EXPECT_TRUE(PumpUntil([&] { return window.timerTicks >= 3; }));
    window.Show(false, 0);
    // Lets ticks that were already queued run out before the count is taken, so the second wait
    // would show only a timer that is still running.
    PumpFor(100);
    const int ticks = window.timerTicks;
    PumpFor(200);
    EXPECT_EQ(window.timerTicks, ticks) << "a hidden window runs no frame timer";
    window.Show(true, 0);
    EXPECT_EQ(window.GetFrameInterval(), 50);
}

TEST_F(SkinnableWindow, FrameIntervalZeroRunsNoTimer)
{
    TestWindow window;
    ASSERT_TRUE(Make(window));
    // Zero is a choice of its own, unlike the unset -1: Show leaves it alone and starts no timer.
    window.SetFrameInterval(0);
    window.Show(true, 0);
    PumpFor(300);
    EXPECT_EQ(window.timerTicks, 0);
    EXPECT_EQ(window.GetFrameInterval(), 0);
}

TEST_F(SkinnableWindow, OnlyTheFrameTimerPaints)
{
    TestWindow window;
    Recorder recorder;
    ASSERT_TRUE(Make(window));
    window.AddHandler(&recorder);
    window.OnTimer(kSkinFrameTimerId + 1, 0);
    EXPECT_EQ(recorder.Count(SkinEventPaint), 0);
    window.SetFrameInterval(40);
    window.OnTimer(kSkinFrameTimerId, 0);
    ASSERT_EQ(recorder.Count(SkinEventPaint), 1);
    // The paint event carries the frame interval, which animations take as the time to step by;
    // AnimatedWindow below does so.
    EXPECT_EQ(recorder.events.back().param, 40);
    EXPECT_EQ(recorder.events.back().sender, nullptr);
    // The recorder is declared after the window and is therefore destroyed first, so it has to
    // leave the window's handler list before the test ends. The other tests with a recorder do the
    // same.
    window.RemoveHandler(&recorder);
}

TEST_F(SkinnableWindow, OpaqueWindowMovesAtOnceLayeredOneWithItsNextFrame)
{
    Skin(L"<Property Name=\"Transparency\">false</Property>");
    TestWindow opaque;
    ASSERT_TRUE(Make(opaque));
    opaque.SetPosition(NuvSkinPoint{100, 120});
    EXPECT_EQ(WindowRect(opaque.GetWindow()).left, 100);
    EXPECT_EQ(WindowRect(opaque.GetWindow()).top, 120);

    Skin();
    TestWindow layered;
    ASSERT_TRUE(Make(layered));
    // Without a frame timer no frame can carry the new position to the screen before the test asks
    // for one.
    layered.SetFrameInterval(0);
    layered.Show(true, 0);
    layered.Invalidate();
    const RECT before = WindowRect(layered.GetWindow());
    // From here until the next frame the window has two positions: GetPosition already answers
    // 100,120 while Windows still shows the old place. The move travels with the frame, so
    // contents and position change together.
    layered.SetPosition(NuvSkinPoint{100, 120});
    PumpFor(50);
    EXPECT_EQ(WindowRect(layered.GetWindow()).left, before.left);
    NuvSkinPoint position;
    layered.GetPosition(position);
    EXPECT_EQ(position, (NuvSkinPoint{100, 120}));
    layered.Invalidate();
    EXPECT_EQ(WindowRect(layered.GetWindow()).left, 100);
    EXPECT_EQ(WindowRect(layered.GetWindow()).top, 120);
}

TEST_F(SkinnableWindow, PostedMouseMoveArrivesAsAPackedWindowPoint)
{
    TestWindow window;
    Recorder recorder;
    ASSERT_TRUE(Make(window));
    window.AddHandler(&recorder);
    ::PostMessageW(window.GetWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    ::PostMessageW(window.GetWindow(), WM_RBUTTONUP, 0, MAKELPARAM(7, 9));
    PumpFor(50);
    // Packed as in a mouse message's lParam, with y in the high word: 20 * 65536 + 10 = 1310730.
    EXPECT_TRUE(recorder.Saw(SkinEventMouseMove, 20 * 65536 + 10));
    EXPECT_TRUE(recorder.Saw(SkinEventRightUp, 9 * 65536 + 7));
    window.RemoveHandler(&recorder);
}

TEST_F(SkinnableWindow, AsksForTheLeaveNoticeOnlyWhileAControlHoldsTheMouse)
{
    TestWindow window;
    Recorder recorder;
    ASSERT_TRUE(Make(window));
    window.SetFrameInterval(0);
    window.Show(true, 0);
    // A layered window does not appear until it has been given a first frame, and the cursor has
    // to be over a visible window for the steps below.
    window.Invalidate();
    window.AddHandler(&recorder);
    const RECT rect = WindowRect(window.GetWindow());
    ::SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    PumpFor(100);

    // Asks Windows for the tracking now in force: with TME_QUERY the call fills the structure in
    // and requests nothing. The window is compared too, since the answer could name another one.
    const auto leaveRequested = [&] {
        TRACKMOUSEEVENT query{};
        query.cbSize = sizeof query;
        query.dwFlags = TME_QUERY;
        return ::TrackMouseEvent(&query) && (query.dwFlags & TME_LEAVE) && query.hwndTrack == window.GetWindow();
    };
    ::PostMessageW(window.GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::PostMessageW(window.GetWindow(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    PumpFor(50);
    // Proves that the press arrived; without it, finding no leave request below would show
    // nothing.
    ASSERT_EQ(recorder.Count(SkinEventLeftDown), 1);
    EXPECT_FALSE(leaveRequested());

    // A stand-in for a pressed button: the window never looks into it.
    static int pressedControl;
    // Takes the capture from inside the press event, as a control would, so the window can find it
    // set only after its handlers have run. The lambda captures nothing and reaches pressedControl
    // because that is static.
    recorder.onEvent = [](const NuvSkinEvent& e) {
        if (e.type == SkinEventLeftDown)
            NuvCapture::Instance().captured = reinterpret_cast<NuvSkinnableObject*>(&pressedControl);
    };
    ::PostMessageW(window.GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PumpFor(50);
    ASSERT_NE(NuvCapture::Instance().captured, nullptr);
    EXPECT_TRUE(leaveRequested());

    ::SetCursorPos(1, 1);
    EXPECT_TRUE(PumpUntil([] { return NuvCapture::Instance().captured == nullptr; }))
        << "leaving the window frees the control that holds the mouse";
    window.RemoveHandler(&recorder);
}

// The messages relayed to one tooltip control.
std::vector<UINT> g_relayed;
WNDPROC g_toolTipProc = nullptr;

// Replaces the tooltip control's window procedure for one test. A TTM_RELAYEVENT carries a pointer
// to the original MSG, which belongs to the sender, so just its message number is kept. Every
// message goes on to g_toolTipProc, which must hold the control's own procedure by then.
LRESULT CALLBACK RecordRelays(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == TTM_RELAYEVENT && lParam)
        g_relayed.push_back(reinterpret_cast<const MSG*>(lParam)->message);
    return ::CallWindowProcW(g_toolTipProc, window, message, wParam, lParam);
}

TEST_F(SkinnableWindow, EraseBackgroundIsAnsweredAndNotRelayed)
{
    TestWindow window;
    ASSERT_TRUE(Make(window));
    const HWND toolTip = window.ToolTip().GetWindow();
    ASSERT_NE(toolTip, nullptr);
    g_relayed.clear();
    g_toolTipProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(toolTip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordRelays)));
    // Answering 1 tells Windows that the background is taken care of, so it does not fill the
    // window itself before a frame arrives.
    EXPECT_EQ(::SendMessageW(window.GetWindow(), WM_ERASEBKGND, 0, 0), 1);
    EXPECT_TRUE(g_relayed.empty());
    ::SendMessageW(window.GetWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
    // The counterpart to the empty list above: a mouse move does reach the recorder, so the list
    // was not empty merely because nothing was hooked up.
    EXPECT_NE(std::find(g_relayed.begin(), g_relayed.end(), UINT(WM_MOUSEMOVE)), g_relayed.end());
    ::SetWindowLongPtrW(toolTip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_toolTipProc));
}

TEST_F(SkinnableWindow, OneToolPerVisibleItemWithATooltip)
{
    TestWindow window;
    ASSERT_TRUE(Make(window));
    const auto toolCount = [&] {
        return ::SendMessageW(window.ToolTip().GetWindow(), TTM_GETTOOLCOUNT, 0, 0);
    };
    EXPECT_EQ(toolCount(), 4); // Knob, Label, Group and Inner; Plain has none

    INuvSkinningDrawer* group = nullptr;
    ASSERT_TRUE(m_skin->Item(L"Group")->GetDrawer(group));
    group->Hide();
    window.RefreshToolTips(nullptr);
    // Hiding Group takes Inner with it, which leaves Knob and Label.
    EXPECT_EQ(toolCount(), 2) << "a hidden item and its children get no tool";
    // Four tools from Create and two from the rebuild make six ids handed out. Starting again at
    // the first id would give a smaller number here.
    const uint32_t next = window.ToolTip().GetNextToolId();
    EXPECT_EQ(next, 6u) << "tool ids continue across the rebuild";
    group->Show();
}

TEST_F(SkinnableWindow, AFrameIsTheItemTreeDrawnOffscreen)
{
    TestWindow window;
    ASSERT_TRUE(Make(window));
    FramePixels frame;
    window.SetFrameObserver([&](const NuvSkinFrame& f) {
        frame.width = f.width;
        frame.height = f.height;
        // Copies the pixels during the callback, so the comparison does not depend on how long the
        // window keeps its buffer unchanged.
        frame.bits.assign(f.bits, f.bits + size_t(f.width) * size_t(f.height));
    });
    window.Invalidate();
    ASSERT_EQ(frame.width, 120);
    ASSERT_EQ(frame.height, 80);
    const FramePixels expected = DrawOffscreen(m_skin->Item(L"Application Window"), 120, 80);
    // Compares all 120 * 80 = 9600 pixels with the same item tree drawn without a window. The two
    // sampled colours after it rule out that both images are equally blank.
    EXPECT_TRUE(frame.bits == expected.bits);
    EXPECT_EQ(frame.At(0, 0), 0xFF203040u);
    EXPECT_EQ(frame.At(15, 15), 0xFFE0A000u);
    EXPECT_EQ(window.GetLastLayeredFlag(), DWORD(ULW_ALPHA));
}

TEST_F(SkinnableWindow, OpaqueFramesGoIntoTheWindow)
{
    Skin(L"<Property Name=\"Transparency\">false</Property>");
    TestWindow window;
    ASSERT_TRUE(Make(window));
    window.SetPosition(NuvSkinPoint{40, 40});
    window.Show(true, 0);
    EXPECT_TRUE(PumpUntil([&] { return window.frames > 0; })) << "WM_PAINT draws a frame";
    window.Invalidate();
    // Read after Invalidate, so the wait needs a further frame from the running timer and cannot
    // be met by the one just drawn.
    const int before = window.frames;
    EXPECT_TRUE(PumpUntil([&] { return window.frames > before; }));
    const nuv::ScopedWindowDc screen(nullptr);
    // The null window gives a DC for the whole screen, so the window's position of 40,40 is added
    // to the point 15,15 inside Knob.
    EXPECT_EQ(::GetPixel(screen.Get(), 40 + 15, 40 + 15), RGB(0xE0, 0xA0, 0x00));
    EXPECT_EQ(window.GetLastLayeredFlag(), 0u);
}

TEST_F(SkinnableWindow, ShowWithAnimationFlagsShowsAndHides)
{
    TestWindow window;
    ASSERT_TRUE(Make(window));
    window.Show(true, AW_BLEND);
    // Checked without pumping messages: the visibility has to be in place by the time Show
    // returns.
    EXPECT_TRUE(::IsWindowVisible(window.GetWindow()));
    window.Show(false, AW_BLEND);
    EXPECT_FALSE(::IsWindowVisible(window.GetWindow()));
}

// Decision: only the window that runs the loop ends it.
struct LoopScript
{
    TestWindow* main = nullptr;
    TestWindow* second = nullptr;
    int ticks = 0;
    bool secondGoneWhileRunning = false;
};
// Reached from the timer callback, which has no parameter for a pointer of the test's. It must be
// set before the timer starts and stay valid until the timer is killed.
LoopScript* g_script = nullptr;

VOID CALLBACK StepScript(HWND, UINT, UINT_PTR, DWORD)
{
    LoopScript& s = *g_script;
    ++s.ticks;
    if (s.ticks == 1)
        ::PostMessageW(s.second->GetWindow(), WM_CLOSE, 0, 0); // Alt+F4 on the secondary window
    else if (s.ticks == 3)
    {
        s.secondGoneWhileRunning = !s.second->HasWindow() && s.main->HasWindow();
        ::PostMessageW(s.main->GetWindow(), WM_CLOSE, 0, 0);
    }
    else if (s.ticks > 40)
        ::PostQuitMessage(1); // the test's own way out
}

TEST_F(SkinnableWindow, ClosingASecondWindowKeepsTheLoopRunning)
{
    TestWindow main;
    TestWindow second;
    ASSERT_TRUE(Make(main));
    ASSERT_TRUE(Make(second, L"Other Window"));
    LoopScript script{&main, &second};
    g_script = &script;
    // With a null window Windows picks the timer id, so the returned value is needed for
    // KillTimer. The callback runs when the loop inside Run dispatches the timer message.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, StepScript);
    // The script's emergency quit carries 1, so 0 also shows that the loop ended by way of main's
    // own close.
    EXPECT_EQ(main.Run(), 0);
    ::KillTimer(nullptr, timer);
    // Whatever WM_QUIT the test posted itself has been read by Run.
    EXPECT_TRUE(script.secondGoneWhileRunning);
    // main is asked to close in tick 3; a fourth tick may still slip in before the loop sees the
    // end.
    EXPECT_LE(script.ticks, 4) << "Run ended only when its own window was destroyed";
    EXPECT_FALSE(main.HasWindow());
    MSG left;
    // A WM_QUIT left in the queue would end the next message loop on this thread, which could be
    // that of another test.
    EXPECT_FALSE(::PeekMessageW(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "no WM_QUIT is left behind";
    g_script = nullptr;
}

TEST_F(SkinnableWindow, AnOwnedWindowDestroyedWithItsOwnerDropsItsHandle)
{
    TestWindow owner;
    TestWindow popup;
    ASSERT_TRUE(Make(owner));
    ASSERT_TRUE(Make(popup, L"Other Window", owner.GetWindow()));
    // Windows destroys owned popups along with their owner. The popup object has to learn this
    // from its own window's messages, as nobody calls its Destroy.
    owner.Destroy();
    EXPECT_FALSE(popup.HasWindow());
}

// Decision: a paint asked for during a paint waits for the frame to end.
TEST_F(SkinnableWindow, APaintRequestedDuringAFrameIsDrawnAfterIt)
{
    TestWindow window;
    Recorder recorder;
    ASSERT_TRUE(Make(window));
    window.AddHandler(&recorder);
    int requests = 0;
    // Only the first paint asks for another. Asking on each one would request a new frame from
    // every frame without end.
    recorder.onEvent = [&](const NuvSkinEvent& e) {
        if (e.type == SkinEventPaint && requests++ == 0)
            window.Invalidate();
    };
    window.Invalidate();
    EXPECT_EQ(window.nestedBegins, 0);
    // Both frames are finished when the outer Invalidate returns, since no messages are pumped in
    // between.
    EXPECT_EQ(window.frames, 2);
    EXPECT_EQ(recorder.Count(SkinEventPaint), 2);
    window.RemoveHandler(&recorder);
}

TEST_F(SkinnableWindow, AFailedFrameDoesNotStopTheNextOnes)
{
    TestWindow window;
    Recorder recorder;
    ASSERT_TRUE(Make(window));
    window.AddHandler(&recorder);
    recorder.onEvent = [](const NuvSkinEvent& e) {
        if (e.type == SkinEventPaint)
            throw std::runtime_error("a handler fails while drawing");
    };
    EXPECT_THROW(window.Invalidate(), std::runtime_error);
    recorder.onEvent = nullptr;
    recorder.events.clear();
    // Taken after the failure, so it does not matter whether the broken frame was counted.
    const int frames = window.frames;
    // If the window still took itself to be inside the failed frame, it would put this request off
    // until that frame's end, and no paint event would come.
    window.Invalidate();
    EXPECT_EQ(recorder.Count(SkinEventPaint), 1) << "the window paints again";
    EXPECT_EQ(window.frames, frames + 1);
    window.RemoveHandler(&recorder);
}

TEST_F(SkinnableWindow, NoWindowNoFrame)
{
    TestWindow window;
    Recorder recorder;
    Skin();
    // Initialized but deliberately not created: Invalidate has an item to draw but no Windows
    // window to draw it for.
    ASSERT_TRUE(window.Initialize(&m_skin->Source(), L"Application Window"));
    window.AddHandler(&recorder);
    window.Invalidate();
    EXPECT_EQ(window.frames, 0);
    EXPECT_EQ(recorder.Count(SkinEventPaint), 0);
    window.RemoveHandler(&recorder);
}

// A handler that fails on the window's last notice must not keep the
// program's loop running after its window is gone.
struct FailingCloseScript
{
    TestWindow* main = nullptr;
    int ticks = 0;
};
FailingCloseScript* g_failingClose = nullptr;

// Closes main on the first tick and, as in StepScript, posts a quit past tick 40 so a loop that
// misses its window's end cannot hang the test.
VOID CALLBACK StepFailingClose(HWND, UINT, UINT_PTR, DWORD)
{
    FailingCloseScript& s = *g_failingClose;
    if (++s.ticks == 1)
        ::PostMessageW(s.main->GetWindow(), WM_CLOSE, 0, 0);
    else if (s.ticks > 40)
        ::PostQuitMessage(1); // the test's own way out
}

TEST_F(SkinnableWindow, RunEndsEvenWhenAHandlerFailsOnDestroy)
{
    TestWindow main;
    Recorder recorder;
    ASSERT_TRUE(Make(main));
    main.AddHandler(&recorder);
    recorder.onEvent = [](const NuvSkinEvent& e) {
        // Null data marks the end of the window itself, as DestroyTellsEveryHandler shows; Removed
        // events that carry data pass without a throw.
        if (e.type == SkinEventRemoved && !e.data)
            throw std::runtime_error("a handler fails on the window's end");
    };
    FailingCloseScript script{&main};
    g_failingClose = &script;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, StepFailingClose);
    // Run has to return normally. An exception leaving it would end this test as a failure before
    // the checks below.
    main.Run();
    ::KillTimer(nullptr, timer);
    g_failingClose = nullptr;
    EXPECT_FALSE(main.HasWindow());
    // The emergency quit comes only past tick 40, so a small count shows that the window's
    // destruction ended the loop.
    EXPECT_LE(script.ticks, 3) << "Run ended when its window was destroyed";
    recorder.onEvent = nullptr;
    main.RemoveHandler(&recorder);
}

TEST_F(SkinnableWindow, DestroyTellsEveryHandler)
{
    TestWindow window;
    Recorder recorder;
    ASSERT_TRUE(Make(window));
    window.AddHandler(&recorder);
    window.Destroy();
    EXPECT_FALSE(window.HasWindow());
    ASSERT_EQ(recorder.Count(SkinEventRemoved), 1);
    EXPECT_EQ(recorder.events.back().data, nullptr);
    MSG left;
    // Destroy outside Run must not post a quit, because the next message loop on this thread would
    // read it and stop.
    EXPECT_FALSE(::PeekMessageW(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "no Run was active";
    window.RemoveHandler(&recorder);
}

// The frame's put on the screen with per-pixel alpha at 32 bits per pixel,
// with black as the colour key below. scripts/test.sh runs this once more on
// a 16-bpp screen of its own (NUV_EXPECT_SCREEN_BPP=16).
TEST(SkinnableWindowScreenDepth, LayeredFramesFollowTheScreenDepth)
{
    DEVMODEW mode{};
    // EnumDisplaySettingsW needs the structure's size filled in beforehand.
    mode.dmSize = sizeof mode;
    ASSERT_TRUE(::EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    // When the variable is set, the screen must really have that depth, or the run would repeat
    // the usual case unnoticed. Without it, whatever depth the screen has decides which flag is
    // expected.
    if (const char* expected = std::getenv("NUV_EXPECT_SCREEN_BPP"))
    {
        ASSERT_EQ(mode.dmBitsPerPel, DWORD(std::atoi(expected)));
    }
    TestSkin skin(L"depth.zip", kFont, WindowItems(), kImages);
    ASSERT_TRUE(skin.Opened());
    TestWindow window;
    ASSERT_TRUE(window.Initialize(&skin.Source(), L"Application Window"));
    ASSERT_TRUE(window.Create(::GetModuleHandleW(nullptr), nullptr, WS_POPUP, 0, 0));
    window.Invalidate();
    EXPECT_EQ(window.GetLastLayeredFlag(), DWORD(mode.dmBitsPerPel < 32 ? ULW_COLORKEY : ULW_ALPHA));
}
} // namespace

namespace
{
// A window item with one item for each kind of change a frame can show.
std::wstring ChangeItems()
{
    return ItemXml(L"Application Window", 0, 0, 120, 80,
                   L"<Image>back.png</Image>" + ItemXml(L"Button", 10, 10, 30, 20, L"<Image>knob.png</Image>") +
                       ItemXml(L"Slider", 10, 35, 100, 10, ItemXml(L"Pin", 0, 0, 10, 10, L"<Image>knob.png</Image>")) +
                       ItemXml(L"Meter", 10, 50, 100, 10) + ItemXml(L"Label", 10, 62, 100, 16, L"<Text>Hi</Text>"));
}

// Steps a drawer animation on every paint and moves an item with it, as the
// advanced panels slide their drawer.
class AnimatedWindow : public TestWindow
{
public:
    bool HandleEvent(NuvSkinEvent* event) override
    {
        if (event && event->type == SkinEventPaint && moved)
        {
            // Steps by the interval carried in the event, and before the base class handles it, so
            // the item already has its new place when the base takes the event.
            drawer.Step(event->param);
            NuvSkinPoint point;
            drawer.GetPoint(point);
            NuvSkinRect rect = moved->GetRect();
            // The placement is set only when y differs. After the drawer has arrived, ticks must
            // find nothing changed, and setting the same rectangle again could count as a change.
            if (point.y != rect.y)
            {
                rect.y = point.y;
                moved->SetRect(rect);
            }
        }
        return TestWindow::HandleEvent(event);
    }
    NuvSkinRelocateAnimation drawer;
    // Null until a test assigns it; until then the window behaves like a plain TestWindow.
    INuvSkinningPlacement* moved = nullptr;
};
} // namespace

TEST_F(SkinnableWindow, ATickPushesAFrameOnlyWhenSomethingChanged)
{
    m_skin = std::make_unique<TestSkin>(L"changes.zip", kFont, ChangeItems(), kImages);
    AnimatedWindow window;
    ASSERT_TRUE(Make(window));
    int pushed = 0;
    window.SetFrameObserver([&](const NuvSkinFrame&) { ++pushed; });
    // The frame timer's ticks, without the message loop.
    auto ticks = [&](int count) {
        const int before = pushed;
        // Calls OnTimer directly and pumps nothing, so the real timer and queued paint messages
        // cannot add frames to the count.
        for (int i = 0; i < count; ++i)
            window.OnTimer(kSkinFrameTimerId, 0);
        return pushed - before;
    };
    window.Show(true, 0);
    EXPECT_EQ(ticks(3), 1) << "the first frame after Show, then nothing";
    // The two counters part here: all three ticks began and ended a frame and sent the paint
    // event, while the observer saw only the first being drawn.
    EXPECT_EQ(window.frames, 3) << "every tick still delivers its paint event";

    NuvSkinnableButton button;
    button.AttachItem(m_skin->Item(L"Button"));
    NuvSkinnableSlider slider;
    slider.AttachItem(m_skin->Item(L"Slider"));
    NuvSkinnableMeter meter;
    meter.AttachItem(m_skin->Item(L"Meter"));
    meter.SetValue(40);
    // Attaching three controls and setting a level end up in one frame, because changes are
    // gathered until the next tick.
    EXPECT_EQ(ticks(3), 1) << "binding";

    // The cases run in order on one window, each from the state the one before left. The second 90
    // and the second "Ho" are repeats only because of their predecessors, so reordering the rows
    // changes the expected counts.
    const struct
    {
        const char* change;
        std::function<void()> apply;
        // Frames drawn in three ticks after the change: 1 means that the first tick drew it and
        // the other two found nothing, and 0 that it was no change at all.
        int frames;
    } cases[] = {
        {"a button's state", [&] { button.SetStateFlag(SkinStateHover, true); }, 1},
        {"a slider's value", [&] { slider.SetPercent(70); }, 1},
        {"a meter's level", [&] { meter.SetValue(90); }, 1},
        {"a meter reading the same level", [&] { meter.SetValue(90); }, 0},
        {"a text", [&] { m_skin->Item(L"Label")->SetText(nullptr, L"Ho"); }, 1},
        {"the same text", [&] { m_skin->Item(L"Label")->SetText(nullptr, L"Ho"); }, 0},
        {"a hidden item", [&] { button.SetStateFlag(SkinStateHidden, true); }, 1},
        {"WM_DISPLAYCHANGE", [&] { ::SendMessageW(window.GetWindow(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 1024)); }, 1},
        {"a size change",
         [&] {
             INuvSkinningPlacement* placement = nullptr;
             m_skin->Item(L"Application Window")->GetPlacement(placement);
             placement->SetRect(NuvSkinRect{0, 0, 100, 70});
         },
         1},
        {"a layered window's move", [&] { window.SetPosition(NuvSkinPoint{30, 30}); }, 1},
        {"Show", [&] { window.Show(true, 0); }, 1},
        {"nothing", [] {}, 0},
    };
    for (const auto& c : cases)
    {
        c.apply();
        EXPECT_EQ(ticks(3), c.frames) << c.change;
    }

    const int before = pushed;
    window.Invalidate();
    EXPECT_EQ(pushed, before + 1) << "Invalidate always draws";

    // An animation step moves the drawer: one frame per step, none once it
    // has arrived.
    m_skin->Item(L"Slider")->GetPlacement(window.moved);
    window.drawer.SetSpeed(0.3f, 0.3f);
    window.drawer.SetTarget(NuvSkinPoint{0, 20});
    int steps = 0;
    int frames = 0;
    // The limit keeps an animation that never arrives from looping forever; the check for 0 frames
    // afterwards then catches it.
    while (window.drawer.IsMoving() && steps < 100)
    {
        ++steps;
        frames += ticks(1);
    }
    // With a single step, equal counts of frames and steps would say little about an animation.
    EXPECT_GT(steps, 1);
    EXPECT_EQ(frames, steps);
    EXPECT_EQ(ticks(3), 0);
}

TEST_F(SkinnableWindow, AnUnchangedTickLeavesTheKeptFrameOnTheScreen)
{
    TestWindow window;
    ASSERT_TRUE(Make(window));
    window.SetPosition(NuvSkinPoint{40, 40});
    window.Show(true, 0);
    window.OnTimer(kSkinFrameTimerId, 0);
    // Finds nothing changed and must neither push nor wipe what the first tick put on the screen.
    window.OnTimer(kSkinFrameTimerId, 0);
    const nuv::ScopedWindowDc screen(nullptr);
    // The X server shows a push in its own time.
    (void)PumpUntil([&] { return ::GetPixel(screen.Get(), 40 + 15, 40 + 15) == RGB(0xE0, 0xA0, 0x00); });
    // The wait's own result is discarded, so a timeout shows up here with the colour that was
    // found.
    EXPECT_EQ(::GetPixel(screen.Get(), 40 + 15, 40 + 15), RGB(0xE0, 0xA0, 0x00));
    // The point 5,70 is on the bare back image, left of Label and just below Plain.
    EXPECT_EQ(::GetPixel(screen.Get(), 40 + 5, 40 + 70), RGB(0x20, 0x30, 0x40));
}

TEST_F(SkinnableWindow, AMeterLevelRedrawsOnlyTheMeterAndTheFrameMatchesAWholeOne)
{
    const std::wstring items = ItemXml(
        L"Application Window", 0, 0, 120, 80,
        L"<Image>back.png</Image>" +
            ItemXml(L"Meter", 10, 50, 100, 10, L"<Image State=\"On\">on.png</Image><Image State=\"Off\">off.png</Image>") +
            ItemXml(L"Over", 5, 45, 20, 20, L"<Image>knob.png</Image>") + ItemXml(L"Label", 10, 20, 100, 16, L"<Text>Hi</Text>") +
            ItemXml(L"Right", 10, 2, 100, 10, L"<Image State=\"On\">on.png</Image><Image State=\"Off\">off.png</Image>") +
            // Right against a meter, in italics: the slanted glyphs reach
            // past the label's box into the meter's.
            ItemXml(L"Against", 20, 60, 40, 20,
                    L"<Font><Style>italic</Style><Size>12pt</Size><Alignment>right</Alignment></Font><Text>Hf</Text>") +
            ItemXml(L"Side", 60, 66, 50, 10, L"<Image State=\"On\">on.png</Image><Image State=\"Off\">off.png</Image>"));
    std::vector<TestSkin::Image> images = kImages;
    images.push_back({"on.png", 100, 10, 0xFF00C000});
    // Half transparent on purpose. Blending it again over the kept frame, without first restoring
    // what lies below, would change the pixels, so a partial redraw that skips the background
    // fails the comparison.
    images.push_back({"off.png", 100, 10, 0x80400000});
    m_skin = std::make_unique<TestSkin>(L"meter.zip", kFont, items, images);
    TestWindow window;
    ASSERT_TRUE(Make(window));
    NuvSkinnableMeter meter;
    meter.AttachItem(m_skin->Item(L"Meter"));
    window.AddHandler(&meter);
    // A second meter far from the first: both change in one frame.
    NuvSkinnableMeter right;
    right.AttachItem(m_skin->Item(L"Right"));
    window.AddHandler(&right);
    NuvSkinnableMeter side;
    side.AttachItem(m_skin->Item(L"Side"));
    window.AddHandler(&side);
    FramePixels frame;
    int pushed = 0;
    window.SetFrameObserver([&](const NuvSkinFrame& f) {
        ++pushed;
        frame.width = f.width;
        frame.height = f.height;
        frame.bits.assign(f.bits, f.bits + size_t(f.width) * size_t(f.height));
    });
    window.SetPosition(NuvSkinPoint{40, 40});
    window.Show(true, 0);
    window.OnTimer(kSkinFrameTimerId, 0);
    ASSERT_EQ(pushed, 1);
    // Drawing only the meter's rectangle would leave a mark outside it if it
    // drew more: the label's text goes wrong first.
    m_skin->Item(L"Label")->SetText(nullptr, L"Hi");
    // Draws the label alone, so any pixel with alpha inside Side's box, x 60 to 109 and y 66 to
    // 75, belongs to its slanted glyphs. Redrawing Side must then bring those glyphs back as well;
    // if none reached in, the test would not cover that case.
    const FramePixels against = DrawOffscreen(m_skin->Item(L"Against"), 120, 80);
    bool reaches = false;
    for (int y = 66; y < 76; ++y)
        for (int x = 60; x < 110; ++x)
            reaches = reaches || (against.At(x, y) >> 24) != 0;
    ASSERT_TRUE(reaches) << "the glyphs reach into the meter";

    for (const int32_t level : {30, 75, 0, 100})
    {
        meter.SetValue(level);
        // Runs against the first meter, for example 70 when that one is at 30, so areas far apart
        // change within the same frame.
        right.SetValue(100 - level);
        side.SetValue(level);
        window.OnTimer(kSkinFrameTimerId, 0);
        // Kept aside because the observer overwrites frame during the Invalidate that follows,
        // which supplies the whole frame to compare with.
        const FramePixels partial = frame;
        window.Invalidate();
        EXPECT_TRUE(partial.bits == frame.bits) << "level " << level;
        // The meter starts at x 10 and has one pixel per level, so its last lit column is 10 +
        // level - 1: level 30 lights up to x 39. At level 0 nothing is lit, and the pixel is
        // compared with the whole frame instead.
        EXPECT_EQ(partial.At(10 + level - (level ? 1 : 0), 55), level ? 0xFF00C000u : frame.At(10, 55));
    }
    // What a partial frame pushes lands on the screen beside what stays.
    meter.SetValue(60);
    window.OnTimer(kSkinFrameTimerId, 0);
    const nuv::ScopedWindowDc screen(nullptr);
    (void)PumpUntil([&] { return ::GetPixel(screen.Get(), 40 + 10 + 59, 40 + 55) == RGB(0x00, 0xC0, 0x00); });
    // Level 60 lights the columns 10 to 69, so 10 + 59 is the last lit one. The next check takes
    // 115,30, right of the items, where the back image must have stayed.
    EXPECT_EQ(::GetPixel(screen.Get(), 40 + 10 + 59, 40 + 55), RGB(0x00, 0xC0, 0x00));
    EXPECT_EQ(::GetPixel(screen.Get(), 40 + 115, 40 + 30), RGB(0x20, 0x30, 0x40));
    window.RemoveHandler(&side);
    window.RemoveHandler(&right);
    window.RemoveHandler(&meter);
}

namespace
{
// What reached the screen through the window's screen calls, which go on to
// the real ones unless told to fail.
// The part every UpdateLayeredWindowIndirect names as changed; none for a
// whole frame.
using LayeredPushes = std::vector<std::optional<NuvSkinRect>>;
using Copies = std::vector<NuvSkinRect>;

// Shared by the three logging functions below, which are called through plain function pointers
// and so have no object of their own to write to.
struct ScreenCallLog
{
    LayeredPushes layered;
    Copies copies; // every BitBlt into the window
    bool fail = false;
    int depthReads = 0;
    DWORD depth = 0; // a display depth to report instead of the real one
};
ScreenCallLog g_screen;

BOOL WINAPI LoggedUpdateLayered(HWND window, const UPDATELAYEREDWINDOWINFO* info)
{
    std::optional<NuvSkinRect> dirty;
    // Windows names the changed part by its edges, while the log keeps position and size: edges
    // 10, 50, 110, 60 become 10, 50, 100, 10. A null pointer means the whole frame and is logged
    // as an empty optional.
    if (const RECT* r = info->prcDirty)
        dirty = NuvSkinRect{r->left, r->top, r->right - r->left, r->bottom - r->top};
    g_screen.layered.push_back(dirty);
    // The attempt is logged before this point, so a refused push still counts as tried. With fail
    // set, the real call is skipped and the screen stays as it was.
    return !g_screen.fail && ::UpdateLayeredWindowIndirect(window, info);
}

BOOL WINAPI LoggedBitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                         DWORD rop)
{
    g_screen.copies.push_back(NuvSkinRect{x, y, width, height});
    return !g_screen.fail && ::BitBlt(target, x, y, width, height, source, sourceX, sourceY, rop);
}

BOOL WINAPI LoggedDisplaySettings(LPCWSTR device, DWORD mode, DEVMODEW* settings)
{
    ++g_screen.depthReads;
    const BOOL read = ::EnumDisplaySettingsW(device, mode, settings);
    // Replaces the depth only in a successful answer, so a failed read still looks failed to the
    // window.
    if (read && g_screen.depth)
        settings->dmBitsPerPel = g_screen.depth;
    return read;
}

// Starts a fresh log and routes the window's screen calls through it. Make already reads the
// display depth, so create this object before the window whose calls are to be logged.
class LoggedScreen
{
public:
    LoggedScreen() { g_screen = ScreenCallLog{}; }
    // Empties just the two push lists. fail, depth and depthReads stay, so a test can clear the
    // log in the middle of a simulated failure.
    void Clear()
    {
        g_screen.layered.clear();
        g_screen.copies.clear();
    }
    // Layered windows push through one call and opaque windows through the other, so the sum
    // serves both modes.
    size_t Pushes() const { return g_screen.layered.size() + g_screen.copies.size(); }

private:
    nuv::testing::ScopedSeam<NuvSkinScreenCalls> m_seam{&SetSkinScreenCallsForTesting,
                                                          NuvSkinScreenCalls{&LoggedUpdateLayered, &LoggedBitBlt,
                                                                             &LoggedDisplaySettings}};
};

const wchar_t kOpaque[] = L"<Property Name=\"Transparency\">false</Property>";

// Layered (false) or opaque (true), the screen calls logged.
class SkinnableWindowPushes : public SkinnableWindow, public ::testing::WithParamInterface<bool>
{
protected:
    // The change items' window shown with its first frame on the screen, and
    // a meter bound to its "Meter".
    void ShowWithMeter(TestWindow& window, NuvSkinnableMeter& meter)
    {
        m_skin = std::make_unique<TestSkin>(L"pushes.zip", (GetParam() ? kOpaque : L"") + kFont, ChangeItems(), kImages);
        // A fatal assertion leaves only this helper and not the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(Make(window));
        meter.AttachItem(m_skin->Item(L"Meter"));
        window.SetPosition(NuvSkinPoint{40, 40});
        window.Show(true, 0);
        window.OnTimer(kSkinFrameTimerId, 0);
        // The tests compare with GetFramesPushed afterwards, so the first frame has to be on the
        // screen before they read it.
        ASSERT_TRUE(PumpUntil([&] { return window.GetFramesPushed() >= 1u; }));
    }

    LoggedScreen m_screen;
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Modes, SkinnableWindowPushes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& mode) { return mode.param ? "opaque" : "layered"; });

TEST_P(SkinnableWindowPushes, AnUnchangedTickTouchesNothingOnTheScreenAndAChangedOnePushesWhatChanged)
{
    TestWindow window;
    NuvSkinnableMeter meter;
    ASSERT_NO_FATAL_FAILURE(ShowWithMeter(window, meter));
    const uint32_t pushed = window.GetFramesPushed();

    m_screen.Clear();
    for (int i = 0; i < 3; ++i)
    {
        // Each tick is followed by some pumping, so a paint message that the tick might have
        // caused gets its chance to show up in the log.
        window.OnTimer(kSkinFrameTimerId, 0);
        PumpFor(30);
    }
    EXPECT_EQ(m_screen.Pushes(), 0u) << "ticks with nothing changed";
    EXPECT_EQ(window.GetFramesPushed(), pushed);

    meter.SetValue(60);
    window.OnTimer(kSkinFrameTimerId, 0);
    PumpFor(30);
    // The box of the Meter item in ChangeItems. Both modes must push exactly this part, the opaque
    // window as a copy and the layered one as its dirty rectangle.
    const NuvSkinRect meterRect{10, 50, 100, 10};
    if (GetParam())
        EXPECT_EQ(g_screen.copies, Copies{meterRect}) << "only the meter goes into the window";
    else
        EXPECT_EQ(g_screen.layered, LayeredPushes{meterRect});
    EXPECT_EQ(window.GetFramesPushed(), pushed + 1) << "a pushed frame counts";
}

TEST_F(SkinnableWindow, WmPaintOfAnUncoveredPartOfAnOpaqueWindowRefillsItFromTheKeptFrame)
{
    LoggedScreen screen;
    Skin(kOpaque);
    TestWindow window;
    ASSERT_TRUE(Make(window));
    window.SetPosition(NuvSkinPoint{40, 40});
    window.Show(true, 0);
    ASSERT_TRUE(PumpUntil([&] { return window.GetFramesPushed() >= 1u; }));
    const uint32_t pushed = window.GetFramesPushed();
    {
        // What another window left there once it went.
        const nuv::ScopedWindowDc dc(window.GetWindow());
        // Paints over the window without its knowledge. The fill bypasses the logged calls, and
        // the window's kept frame still holds the right pixels.
        const RECT all{0, 0, 120, 80};
        ::FillRect(dc.Get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
    screen.Clear();
    const RECT uncovered{10, 5, 50, 35};
    ::InvalidateRect(window.GetWindow(), &uncovered, FALSE);
    const nuv::ScopedWindowDc desktop(nullptr);
    (void)PumpUntil([&] { return ::GetPixel(desktop.Get(), 40 + 15, 40 + 15) == RGB(0xE0, 0xA0, 0x00); });
    // The edges 10, 5, 50, 35 give a part 40 wide and 30 high, and just that part may be copied.
    EXPECT_EQ(g_screen.copies, (Copies{{10, 5, 40, 30}}));
    EXPECT_EQ(window.GetFramesPushed(), pushed) << "nothing new was drawn";
    EXPECT_EQ(::GetPixel(desktop.Get(), 40 + 15, 40 + 15), RGB(0xE0, 0xA0, 0x00));
    // The point 100,70 is outside the invalidated part, so the white stays and shows that the
    // refill was limited.
    EXPECT_EQ(::GetPixel(desktop.Get(), 40 + 100, 40 + 70), RGB(0xFF, 0xFF, 0xFF)) << "outside what was asked for";
}

TEST_P(SkinnableWindowPushes, AFailedPushLeavesTheNextTickAWholeFrameToDrawAndPush)
{
    TestWindow window;
    NuvSkinnableMeter meter;
    ASSERT_NO_FATAL_FAILURE(ShowWithMeter(window, meter));
    const uint32_t pushed = window.GetFramesPushed();
    int drawn = 0;
    window.SetFrameObserver([&](const NuvSkinFrame&) { ++drawn; });

    g_screen.fail = true;
    meter.SetValue(30);
    m_screen.Clear();
    window.OnTimer(kSkinFrameTimerId, 0);
    // Drawing and pushing are counted apart: the frame was drawn even though the screen call
    // refused it.
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(m_screen.Pushes(), 1u) << "the push was tried";
    EXPECT_EQ(window.GetFramesPushed(), pushed) << "a refused push does not count";

    g_screen.fail = false;
    m_screen.Clear();
    window.OnTimer(kSkinFrameTimerId, 0);
    EXPECT_EQ(drawn, 2) << "the next tick draws again, nothing having changed";
    // After a refused push the screen lags behind the kept frame, so the window owes the whole
    // 120x80 area and not just the meter's box.
    if (GetParam())
        EXPECT_EQ(g_screen.copies, (Copies{{0, 0, 120, 80}})) << "the whole frame";
    else
        EXPECT_EQ(g_screen.layered, LayeredPushes{std::nullopt}) << "the whole frame";
    EXPECT_EQ(window.GetFramesPushed(), pushed + 1);
    window.OnTimer(kSkinFrameTimerId, 0);
    EXPECT_EQ(drawn, 2) << "and then nothing";
}

TEST_P(SkinnableWindowPushes, ARefusedPushWithoutAFrameTimerIsTriedAgainAtTheTimersPaceUntilItIsOnTheScreen)
{
    // A low-frame-rate skin: no frame timer, a repaint on each change only.
    TestWindow window;
    NuvSkinnableMeter meter;
    // Set before the window is shown, because Show keeps 0 and replaces only the unset -1.
    window.SetFrameInterval(0);
    ASSERT_NO_FATAL_FAILURE(ShowWithMeter(window, meter));
    const uint32_t pushed = window.GetFramesPushed();

    g_screen.fail = true;
    meter.SetValue(30);
    m_screen.Clear();
    // The tick count advances in steps of some 10 to 16 ms, so the lower bound below gives away 20
    // ms.
    const ULONGLONG start = ::GetTickCount64();
    window.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return m_screen.Pushes() >= 3u; })) << "tried again";
    // Two tries after the first, a timer's interval apart at least; the
    // queue emptying would have made them within a few milliseconds.
    EXPECT_GE(::GetTickCount64() - start, 2u * kSkinDefaultFrameInterval - 20u)
        << "at the timer's pace, not as fast as the queue empties";
    EXPECT_EQ(window.GetFramesPushed(), pushed);

    g_screen.fail = false;
    m_screen.Clear();
    ASSERT_TRUE(PumpUntil([&] { return window.GetFramesPushed() > pushed; }))
        << "the changed frame stays off the screen";
    if (GetParam())
        EXPECT_EQ(g_screen.copies, (Copies{{0, 0, 120, 80}})) << "the whole frame";
    else
        EXPECT_EQ(g_screen.layered, LayeredPushes{std::nullopt}) << "the whole frame";
    // Read once the frame is through. Had a retry timer kept running under the frame timer's id,
    // the count would rise during the next 200 ms.
    const int ticks = window.timerTicks;
    PumpFor(200);
    EXPECT_EQ(window.timerTicks, ticks) << "once it is there no timer runs";
    EXPECT_EQ(window.GetFramesPushed(), pushed + 1);
}

TEST_F(SkinnableWindow, AMeterLevelOfOneWindowIsNoChangeForAnother)
{
    TestWindow main;
    TestWindow other;
    ASSERT_TRUE(Make(main));
    ASSERT_TRUE(Make(other, L"Other Window"));
    NuvSkinnableMeter meter;
    // Knob lies at 10,10 and is 30x20, which also fits into the 60x40 of the other window.
    // Tracking changes by rectangle alone would make both windows redraw.
    meter.AttachItem(m_skin->Item(L"Knob")); // inside the other window's area too
    int mainFrames = 0, otherFrames = 0;
    main.SetFrameObserver([&](const NuvSkinFrame&) { ++mainFrames; });
    other.SetFrameObserver([&](const NuvSkinFrame&) { ++otherFrames; });
    main.Show(true, 0);
    other.Show(true, 0);
    main.OnTimer(kSkinFrameTimerId, 0);
    other.OnTimer(kSkinFrameTimerId, 0);
    ASSERT_EQ(mainFrames, 1);
    ASSERT_EQ(otherFrames, 1);
    const uint32_t otherPushed = other.GetFramesPushed();
    for (const int32_t level : {20, 70})
    {
        meter.SetValue(level);
        main.OnTimer(kSkinFrameTimerId, 0);
        other.OnTimer(kSkinFrameTimerId, 0);
    }
    // One first frame and one for each of the two levels; the other window stays at its first
    // frame.
    EXPECT_EQ(mainFrames, 3);
    EXPECT_EQ(otherFrames, 1);
    EXPECT_EQ(other.GetFramesPushed(), otherPushed);
}

TEST_F(SkinnableWindow, TheDisplayDepthIsReadAtCreateAndOnADisplayChangeOnly)
{
    LoggedScreen screen;
    TestWindow window;
    ASSERT_TRUE(Make(window));
    // The single read comes from Make, whose Create looks the depth up once.
    EXPECT_EQ(g_screen.depthReads, 1);
    for (int i = 0; i < 3; ++i)
        window.Invalidate();
    EXPECT_EQ(g_screen.depthReads, 1) << "not by every push";
    EXPECT_EQ(window.GetLastLayeredFlag(), DWORD(ULW_ALPHA));

    // From now on the logged call reports 16 bits. The window learns of it through
    // WM_DISPLAYCHANGE, and the second read shows that it asks the display again.
    g_screen.depth = 16;
    ::SendMessageW(window.GetWindow(), WM_DISPLAYCHANGE, 16, MAKELPARAM(1280, 1024));
    EXPECT_EQ(g_screen.depthReads, 2);
    window.OnTimer(kSkinFrameTimerId, 0);
    EXPECT_EQ(window.GetLastLayeredFlag(), DWORD(ULW_COLORKEY)) << "the next frame follows the new depth";
}

// Its frame observer is a member the window declares after its kept DIB, so
// it goes before: by then the window itself must have freed the DIB, or the
// members' order decides whether the bitmap leaves its DC before it is
// deleted (Windows refuses a bitmap still selected and leaks it).
TEST_F(SkinnableWindow, TheWindowFreesItsKeptDibItselfAlsoWithoutWmDestroy)
{
    struct ReportAtEnd
    {
        HBITMAP dib = nullptr;
        bool* freed = nullptr;
        ~ReportAtEnd()
        {
            // GetObjectType gives 0 for a handle that no longer names a GDI object, so this is
            // true when the bitmap was deleted before the observer went.
            if (freed)
                *freed = dib && ::GetObjectType(dib) == 0;
        }
    };
    Skin();
    // Declared outside the inner block, because the report writes to it while the window is being
    // destroyed.
    bool freed = false;
    {
        TestWindow window;
        ASSERT_TRUE(window.Initialize(&m_skin->Source(), L"Application Window"));
        // A frame asked for before the window has its Windows window, which
        // will never see WM_DESTROY.
        NuvSkinEvent paint;
        paint.type = SkinEventPaint;
        // Draws a frame without a Windows window, which is enough to create the kept DIB.
        window.DispatchEvent(&paint);
        ASSERT_NE(window.KeptDib(), nullptr);
        // This local pointer goes before the window, being declared after it. The observer's copy
        // is then the last owner, so the report's destructor runs exactly when the window gives up
        // its observer.
        auto report = std::make_shared<ReportAtEnd>();
        report->dib = window.KeptDib();
        report->freed = &freed;
        window.SetFrameObserver([report](const NuvSkinFrame&) {});
    }
    EXPECT_TRUE(freed);
}
