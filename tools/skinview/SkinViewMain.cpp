// skinview: shows one window item of a skin in a skinnable window with its
// buttons, sliders and meters bound, plays mouse actions on them and saves
// what the screen shows and what the window drew.
//
//   skinview --skin ARCHIVE [--item NAME] [--layout ENTRY] [--lang TAG] [--opaque | --layered]
//            [--group NAME] [--hide NAME]... [--click NAME]... [--drag NAME PERCENT]...
//            [--hover NAME] [--meter NAME VALUE] [--disable NAME] [--wait MS]
//            [--shot FILE.png] [--frame FILE.png] [--log FILE]
//
// The item defaults to "Application Window", the layout entry to the
// archive's base name + ".xml" (else "Layout.xml"), the look to the skin's
// "Transparency". Every item of the window's subtree that --group or --hide
// has not hidden is bound by its name: "... Button" as a button that turns On
// and Off with each click, "... Slider" as a slider at 50 (11 steps; 100 for
// "Basquo Size" sliders), "... Meter" as a meter at 60 or the --meter value.
//
// Actions run in command-line order once the first frame is drawn, each a
// posted mouse message at the control's centre: a click is a press and a
// release, a drag presses on the pin, moves in steps to the percentage and
// releases, a hover moves onto the item. Each click or slider change that
// reaches the handlers is logged ("clicked Power Button On", "slider NAME 70").
// --shot captures the window from the screen; --frame saves the last frame
// with its alpha. Exit status 1 when the skin, the item or a named control
// is missing, or a picture cannot be written; 2 for a bad command line.

#include <windows.h>
#include <commctrl.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "INuvSkinningDrawer.h"
#include "NuvAtomicFile.h"
#include "NuvEventHandlerList.h"
#include "NuvDib.h"
#include "NuvGdiplus.h"
#include "NuvMessagePump.h"
#include "NuvPrintText.h"
#include "NuvScopedWin.h"
#include "NuvScreenShot.h"
#include "NuvSkinnableButton.h"
#include "NuvSkinnableMeter.h"
#include "NuvSkinnableSlider.h"
#include "NuvSkinnableWindow.h"
#include "NuvSkinningXMLSource.h"
#include "SkinToolShared.h"

namespace
{
using nuv::ToUtf8;

enum class ActionKind
{
    Click,
    Drag,
    Hover
};

struct Action
{
    ActionKind kind;
    std::wstring name;
    int32_t percent = 0;
};

struct MeterValue
{
    std::wstring name;
    int32_t value = 0;
};

struct Options
{
    std::wstring archive;
    std::wstring item = L"Application Window";
    std::wstring layout;
    std::wstring language;
    bool opaque = false;
    bool layered = false;
    std::wstring group;
    std::set<std::wstring> hidden;
    std::vector<Action> actions;
    std::vector<MeterValue> meters;
    std::vector<std::wstring> disabled;
    int32_t waitMilliseconds = 0;
    std::wstring shot;
    std::wstring frame;
    std::wstring log;
};

int Usage()
{
    std::fputs("usage: skinview --skin ARCHIVE [--item NAME] [--layout ENTRY] [--lang TAG] [--opaque | --layered]\n"
               "                [--group NAME] [--hide NAME]... [--click NAME]... [--drag NAME PERCENT]...\n"
               "                [--hover NAME] [--meter NAME VALUE] [--disable NAME] [--wait MS]\n"
               "                [--shot FILE.png] [--frame FILE.png] [--log FILE]\n",
               stderr);
    return 2;
}

bool ParseNumber(const wchar_t* text, int32_t low, int32_t high, int32_t& value)
{
    wchar_t* end = nullptr;
    const long parsed = std::wcstol(text, &end, 10);
    if (!*text || *end || parsed < low || parsed > high)
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

bool ParseArguments(int argc, wchar_t** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring arg = argv[i];
        const int left = argc - 1 - i;
        if (arg == L"--opaque")
            options.opaque = true;
        else if (arg == L"--layered")
            options.layered = true;
        else if (arg == L"--drag" && left >= 2)
        {
            Action action{ActionKind::Drag, argv[i + 1]};
            if (!ParseNumber(argv[i + 2], 0, 100, action.percent))
                return false;
            options.actions.push_back(action);
            i += 2;
        }
        else if (arg == L"--meter" && left >= 2)
        {
            MeterValue meter{argv[i + 1]};
            if (!ParseNumber(argv[i + 2], INT32_MIN, INT32_MAX, meter.value))
                return false;
            options.meters.push_back(meter);
            i += 2;
        }
        else if (left < 1)
            return false;
        else if (arg == L"--skin")
            options.archive = argv[++i];
        else if (arg == L"--item")
            options.item = argv[++i];
        else if (arg == L"--layout")
            options.layout = argv[++i];
        else if (arg == L"--lang")
            options.language = argv[++i];
        else if (arg == L"--group")
            options.group = argv[++i];
        else if (arg == L"--hide")
            options.hidden.insert(argv[++i]);
        else if (arg == L"--click")
            options.actions.push_back(Action{ActionKind::Click, argv[++i]});
        else if (arg == L"--hover")
            options.actions.push_back(Action{ActionKind::Hover, argv[++i]});
        else if (arg == L"--disable")
            options.disabled.push_back(argv[++i]);
        else if (arg == L"--wait")
        {
            if (!ParseNumber(argv[++i], 0, 600000, options.waitMilliseconds))
                return false;
        }
        else if (arg == L"--shot")
            options.shot = argv[++i];
        else if (arg == L"--frame")
            options.frame = argv[++i];
        else if (arg == L"--log")
            options.log = argv[++i];
        else
            return false;
    }
    return !options.archive.empty() && !(options.opaque && options.layered);
}

bool EndsWith(const std::wstring& text, const wchar_t* suffix)
{
    const std::wstring end = suffix;
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Item names compare ignoring the case of A-Z, as the skin looks them up.
bool SameName(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

void PumpFor(DWORD milliseconds)
{
    nuv::PumpMessagesFor(milliseconds);
}

class Log
{
public:
    explicit Log(std::wstring path) : m_path(std::move(path)) {}
    void Line(const std::wstring& text)
    {
        const std::string line = ToUtf8(text) + "\n";
        m_text += line;
        if (m_path.empty())
        {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
        }
    }
    bool Save() const { return m_path.empty() || nuv::WriteFileAtomically(m_path, m_text); }

private:
    std::wstring m_path;
    std::string m_text;
};

struct BoundControl
{
    INuvSkinningItem* item = nullptr;
    NuvSkinnableObject* object = nullptr;
    NuvSkinnableButton* button = nullptr;
    NuvSkinnableSlider* slider = nullptr;
    NuvSkinnableMeter* meter = nullptr;
};

NuvSkinRect RectOf(INuvSkinningItem* item)
{
    return skintool::ItemRect(item);
}

class ViewerWindow final : public NuvSkinnableWindow,
                           public INuvSkinnableButtonHandler,
                           public INuvSkinnableSliderHandler
{
public:
    ViewerWindow(const Options& options, Log& log)
        : NuvSkinnableWindow(L"NuvSkinViewWindow"), m_options(options), m_log(log)
    {
        m_controls.SetTargetQueue(this);
        SetFrameObserver([this](const NuvSkinFrame& frame) {
            m_frame.assign(frame.bits, frame.bits + size_t(frame.width) * size_t(frame.height));
            m_frameWidth = frame.width;
            m_frameHeight = frame.height;
            ++m_frames;
        });
    }

    // The command line's look wins over the skin's "Transparency".
    bool Initialize(INuvSkinningSource* source, const wchar_t* itemName) override
    {
        const bool initialized = NuvSkinnableWindow::Initialize(source, itemName);
        if (m_options.opaque)
            m_opaque = true;
        else if (m_options.layered)
            m_opaque = false;
        return initialized;
    }

    // The controls hear SkinEventRemoved while the window still exists.
    void Destroy() override
    {
        m_controls.DetachAll();
        NuvSkinnableWindow::Destroy();
    }

    bool OnButtonClicked(NuvSkinnableButton* button) override
    {
        const bool on = !(button->GetState() & SkinStateOn);
        button->SetStateFlag(on ? SkinStateOn : SkinStateOff, true);
        INuvSkinningItem* item = nullptr;
        button->GetItem(item);
        m_log.Line(std::wstring(L"clicked ") + (item ? item->GetName() : L"?") + (on ? L" On" : L" Off"));
        return true;
    }

    bool OnSliderChanged(NuvSkinnableSlider* slider, int32_t value) override
    {
        INuvSkinningItem* item = nullptr;
        slider->GetItem(item);
        m_log.Line(std::wstring(L"slider ") + (item ? item->GetName() : L"?") + L" " + std::to_wstring(value));
        return true;
    }

    // Binds the visible subtree of the window item by the items' names.
    void BindControls()
    {
        if (m_windowItem)
            BindTree(m_windowItem);
    }

    // Registers the controls with the window's queue; after Create.
    void AttachControls() { m_controls.AttachAll(); }

    BoundControl* FindControl(const std::wstring& name)
    {
        for (BoundControl& control : m_bound)
            if (SameName(control.item->GetName(), name))
                return &control;
        return nullptr;
    }

    int32_t FrameCount() const { return m_frames; }
    bool SaveFrame(const std::wstring& path) const
    {
        return !m_frame.empty() && nuv::SaveFramePng(m_frame.data(), m_frameWidth, m_frameHeight, path);
    }

    // Posts a mouse message at a point in window coordinates and lets it arrive.
    void PostMouse(UINT message, WPARAM keys, int32_t x, int32_t y)
    {
        const int32_t clientX = x - m_clientOffset.x;
        const int32_t clientY = y - m_clientOffset.y;
        ::PostMessageW(m_window, message, keys, MAKELPARAM(clientX, clientY));
        PumpFor(40);
    }

private:
    void BindTree(INuvSkinningItem* item)
    {
        INuvSkinningDrawer* drawer = nullptr;
        if (item->GetDrawer(drawer) && drawer && !drawer->IsVisible())
            return; // hidden by --group or --hide, with its subtree
        const std::wstring name = item->GetName();
        if (EndsWith(name, L" Button"))
            BindButton(item);
        else if (EndsWith(name, L" Slider"))
            BindSlider(item, name);
        else if (EndsWith(name, L" Meter"))
            BindMeter(item, name);
        for (int32_t i = 0; i < item->GetChildCount(); ++i)
        {
            INuvSkinningItem* child = nullptr;
            if (item->GetChild(i, child) && child)
                BindTree(child);
        }
    }

    int32_t NextId() const { return static_cast<int32_t>(m_bound.size()); }

    void BindButton(INuvSkinningItem* item)
    {
        auto button = std::make_unique<NuvSkinnableButton>();
        button->AttachItem(item);
        button->SetControlId(NextId());
        button->AddHandler(this);
        button->SetStateFlag(SkinStateOff, true);
        m_bound.push_back(BoundControl{item, button.get(), button.get(), nullptr, nullptr});
        Keep(std::move(button));
    }

    void BindSlider(INuvSkinningItem* item, const std::wstring& name)
    {
        auto slider = std::make_unique<NuvSkinnableSlider>();
        slider->AttachItem(item);
        slider->SetControlId(NextId());
        slider->AddHandler(this);
        slider->SetStateFlag(SkinStateOff, true);
        // As the advanced panels bind them: size sliders keep 100 steps.
        slider->SetStepCount(name.find(L"Basquo Size") == std::wstring::npos ? 11 : 100);
        slider->SetPercent(50);
        m_bound.push_back(BoundControl{item, slider.get(), nullptr, slider.get(), slider.get()});
        Keep(std::move(slider));
    }

    void BindMeter(INuvSkinningItem* item, const std::wstring& name)
    {
        auto meter = std::make_unique<NuvSkinnableMeter>();
        meter->AttachItem(item);
        meter->SetControlId(NextId());
        int32_t value = 60;
        for (const MeterValue& given : m_options.meters)
            if (SameName(given.name, name))
                value = given.value;
        meter->SetValue(value);
        m_bound.push_back(BoundControl{item, meter.get(), nullptr, nullptr, meter.get()});
        Keep(std::move(meter));
    }

    void Keep(std::unique_ptr<NuvSkinnableObject> object)
    {
        m_controls.Add(object.get());
        m_objects.push_back(std::move(object));
    }

    const Options& m_options;
    Log& m_log;
    // Declared before the list: the list's destructor removes them from the
    // queue while they still exist.
    std::vector<std::unique_ptr<NuvSkinnableObject>> m_objects;
    std::vector<BoundControl> m_bound;
    NuvEventHandlerList m_controls;
    std::vector<uint32_t> m_frame;
    int32_t m_frameWidth = 0;
    int32_t m_frameHeight = 0;
    int32_t m_frames = 0;
};

bool PumpUntilFrames(ViewerWindow& window, int32_t count, DWORD timeoutMilliseconds)
{
    return nuv::PumpMessagesUntil([&] { return window.FrameCount() >= count; }, timeoutMilliseconds);
}

// The point along a slider's axis that a press turns into the percentage:
// from the left edge, or from the bottom edge of a vertical slider.
int32_t SliderCoordinate(NuvSkinnableSlider& slider, INuvSkinningItem* item, int32_t percent)
{
    return skintool::SliderCoordinate(RectOf(item), slider.IsHorizontal(), percent);
}

void Drag(ViewerWindow& window, BoundControl& control, int32_t percent)
{
    const NuvSkinRect rect = RectOf(control.item);
    INuvSkinningItem* pin = nullptr;
    const NuvSkinRect grip = control.item->FindChild(L"Pin", pin) ? RectOf(pin) : rect;
    int32_t x = grip.x + grip.width / 2;
    int32_t y = grip.y + grip.height / 2;
    window.PostMouse(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    const int32_t target = SliderCoordinate(*control.slider, control.item, percent);
    const bool horizontal = control.slider->IsHorizontal();
    const int32_t from = horizontal ? x : y;
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step)
    {
        const int32_t at = from + (target - from) * step / kSteps;
        (horizontal ? x : y) = at;
        window.PostMouse(WM_MOUSEMOVE, MK_LBUTTON, x, y);
    }
    window.PostMouse(WM_LBUTTONUP, 0, x, y);
}

bool SaveScreenShot(HWND window, const std::wstring& path)
{
    return nuv::CaptureWindowPng(window, path);
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "skinview: %s\n", message.c_str());
    return 1;
}

int View(const Options& options)
{
    const std::wstring entry = options.layout.empty() ? skintool::DefaultLayoutEntry(options.archive) : options.layout;
    NuvSkinningXMLSource source;
    if (!source.OpenFile(options.archive.c_str(), entry.c_str()))
        return Fail(skintool::LayoutOpenError(options.archive, entry));
    if (!options.language.empty())
    {
        INuvSkinningItemCollection* items = nullptr;
        source.GetItems(items);
        items->SetLanguage(options.language.c_str());
    }

    Log log(options.log);
    ViewerWindow window(options, log);
    INuvSkinningItem* found = nullptr;
    if (!source.FindItem(options.item.c_str(), found))
        return Fail("the skin has no item " + ToUtf8(options.item));
    if (!window.Initialize(&source, options.item.c_str()))
        return Fail(ToUtf8(options.item) + " has no size to show");
    skintool::HideGroupsAndItems(source, options.group, options.hidden);
    window.BindControls();

    // Every named control must exist before anything is shown.
    for (const Action& action : options.actions)
    {
        BoundControl* control = window.FindControl(action.name);
        if (!control || (action.kind == ActionKind::Drag && !control->slider))
            return Fail("the window has no " + std::string(action.kind == ActionKind::Drag ? "slider " : "control ") +
                        ToUtf8(action.name));
    }
    for (const MeterValue& meter : options.meters)
    {
        BoundControl* control = window.FindControl(meter.name);
        if (!control || !control->meter || control->slider)
            return Fail("the window has no meter " + ToUtf8(meter.name));
    }
    for (const std::wstring& name : options.disabled)
    {
        BoundControl* control = window.FindControl(name);
        if (!control)
            return Fail("the window has no control " + ToUtf8(name));
        control->object->SetStateFlag(SkinStateDisabled, true);
    }

    if (!window.Create(::GetModuleHandleW(nullptr), nullptr, WS_POPUP, WS_EX_LAYERED, 0))
        return Fail("cannot create the window");
    window.AttachControls();
    window.Show(true, 0);
    window.Invalidate();
    if (!PumpUntilFrames(window, 1, 10000))
        return Fail("the window drew no frame");

    for (const Action& action : options.actions)
    {
        BoundControl& control = *window.FindControl(action.name);
        const NuvSkinRect rect = RectOf(control.item);
        const int32_t x = rect.x + rect.width / 2;
        const int32_t y = rect.y + rect.height / 2;
        switch (action.kind)
        {
        case ActionKind::Click:
            window.PostMouse(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
            window.PostMouse(WM_LBUTTONUP, 0, x, y);
            break;
        case ActionKind::Hover:
            window.PostMouse(WM_MOUSEMOVE, 0, x, y);
            break;
        case ActionKind::Drag:
            Drag(window, control, action.percent);
            break;
        }
    }
    PumpFor(static_cast<DWORD>(options.waitMilliseconds));
    // Two more frames: the last action's look is on the screen. The frame
    // timer pushes only frames that changed, so they are asked for.
    const int32_t drawn = window.FrameCount();
    window.Invalidate();
    PumpFor(50);
    window.Invalidate();
    if (!PumpUntilFrames(window, drawn + 2, 10000))
        return Fail("the window stopped drawing");

    int status = 0;
    if (!options.shot.empty() && !SaveScreenShot(window.GetWindow(), options.shot))
        status = Fail("cannot write " + ToUtf8(options.shot));
    if (!options.frame.empty() && !window.SaveFrame(options.frame))
        status = Fail("cannot write " + ToUtf8(options.frame));
    if (!log.Save())
        status = Fail("cannot write " + ToUtf8(options.log));
    window.Destroy();
    return status;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, options))
        return Usage();
    _setmode(_fileno(stdout), _O_BINARY);
    const nuv::ScopedCom com;
    const nuv::ScopedGdiplus gdiplus;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    if (FAILED(com.Result()) || !gdiplus.IsStarted() || !::InitCommonControlsEx(&controls))
        return Fail("COM, GDI+ or the common controls did not start");
    try
    {
        return View(options);
    }
    catch (const NuvSkinFontCacheError&)
    {
        return Fail("GDI+ cannot build its font cache");
    }
}
