// The viewer run as its users run it, on the four sample skins: what it
// writes, what it logs and what its window is.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NuvAtomicFile.h"
#include "NuvPrintText.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "NuvSkinningXMLSource.h"
#include "SkinToolShared.h"

namespace
{
// Starts the viewer executable as a child process, waits for its exit status, then checks the
// pictures and logs it left behind. Expected sizes and positions come from the skin itself: the
// tests open the same archive and read the item's rectangle. Tests of a changed look run the
// viewer twice and compare one pixel of the two frames. The window style test starts the process
// without waiting at once, because it must look at the window while the viewer is still running.
std::wstring Wide(const char* text)
{
    const std::string narrow = text;
    return std::wstring(narrow.begin(), narrow.end()); // build paths are ASCII
}

std::wstring SkinPath(const std::wstring& skin)
{
    return Wide(NUV_SKINS_DIR) + L"/" + skin + L".zip";
}

// A file name of this process's own, in a scratch folder removed at the end.
class ScratchName
{
public:
    explicit ScratchName(const std::wstring& name) : m_folder(L"skinview"), m_path(m_folder.File(name)) {}
    const std::wstring& Path() const { return m_path; }

private:
    // Declared before m_path, whose initializer asks this folder for the file name; members are
    // initialized in declaration order, so swapping the two would use a folder not yet
    // constructed.
    nuv::testing::ScratchFolder m_folder;
    std::wstring m_path;
};

// Keeps an argument with spaces, such as Power Button, in one piece on the child's command line.
// Nothing is escaped, so the text must hold no quote and must not end in a backslash.
std::wstring Quote(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

// One run of the viewer. The constructor reports no failure itself: m_process then stays unset,
// and callers ask Started.
class Viewer
{
public:
    explicit Viewer(const std::vector<std::wstring>& arguments)
    {
        std::wstring line = Quote(Wide(NUV_SKINVIEW_EXE));
        for (const std::wstring& argument : arguments)
            line += L" " + Quote(argument);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // The program is taken from the first quoted token because the application name is null.
        // CreateProcessW may write into the command line, so it gets the string's own mutable
        // buffer.
        if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        {
            m_process.Reset(process.hProcess);
            nuv::ScopedHandle thread(process.hThread);
        }
    }
    bool Started() const { return m_process.IsValid(); }
    // The exit status, or -1 when it did not end in time. A viewer shows,
    // shoots and ends in seconds; the bound is for a machine under heavy load,
    // where one run was seen to take over a minute.
    int Wait(DWORD milliseconds = 240000)
    {
        if (::WaitForSingleObject(m_process.Get(), milliseconds) != WAIT_OBJECT_0)
        {
            ::TerminateProcess(m_process.Get(), 99);
            // Everything but a process seen to end gives -1, a failed wait included.
            return -1;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(m_process.Get(), &code);
        // A crash also fails the tests: 0xC0000005, for example, becomes a negative number, which
        // no test expects.
        return static_cast<int>(code);
    }

private:
    nuv::ScopedHandle m_process;
};

// Returns -2 when the process could not be started, which keeps that apart from the -1 of a
// timeout and from the viewer's own 0, 1 and 2.
int RunViewer(const std::vector<std::wstring>& arguments)
{
    Viewer viewer(arguments);
    return viewer.Started() ? viewer.Wait() : -2;
}

// An unreadable file gives an empty text, so a missing log shows up as a failed comparison.
std::string ReadText(const std::wstring& path)
{
    std::string text;
    return nuv::ReadWholeFile(path, text) ? text : std::string();
}

std::unique_ptr<Gdiplus::Bitmap> LoadPng(const std::wstring& path)
{
    // GDI+ must already be started. The bitmap keeps its file open while it lives, so tests
    // declare the ScratchName first: the picture is then destroyed before the folder is removed.
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(path.c_str());
    if (bitmap->GetLastStatus() != Gdiplus::Ok || bitmap->GetWidth() == 0)
        return nullptr;
    return bitmap;
}

Gdiplus::ARGB PixelAt(Gdiplus::Bitmap& bitmap, int x, int y)
{
    Gdiplus::Color color;
    bitmap.GetPixel(x, y, &color);
    return color.GetValue();
}

// Compares every third pixel in both directions with the top left one. False proves two different
// colours; true only says that the sampled pixels agree.
bool IsUniform(Gdiplus::Bitmap& bitmap)
{
    const Gdiplus::ARGB first = PixelAt(bitmap, 0, 0);
    for (UINT y = 0; y < bitmap.GetHeight(); y += 3)
        for (UINT x = 0; x < bitmap.GetWidth(); x += 3)
            if (PixelAt(bitmap, int(x), int(y)) != first)
                return false;
    return true;
}

// An item's rectangle as the viewer sees it.
NuvSkinRect ItemRect(const std::wstring& skin, const wchar_t* name)
{
    // The item and placement are reached through this local source, so the rectangle is returned
    // by value. On failure it is empty, and its width of 0 cannot match a picture from LoadPng.
    NuvSkinningXMLSource source;
    INuvSkinningItem* item = nullptr;
    INuvSkinningPlacement* placement = nullptr;
    if (!source.OpenFile(SkinPath(skin).c_str(), (skin + L".xml").c_str()) || !source.FindItem(name, item) ||
        !item->GetPlacement(placement))
        return {};
    return placement->GetRect();
}

struct WindowCase
{
    const wchar_t* skin;
    const wchar_t* item;
    const wchar_t* group; // the first group of the advanced windows that have groups
};

// GoogleTest finds this overload by argument lookup and prints the skin and item in place of the
// struct's raw bytes.
void PrintTo(const WindowCase& c, std::ostream* out)
{
    *out << nuv::ToUtf8(c.skin) << " " << nuv::ToUtf8(c.item);
}

class SkinViewWindows : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P(SkinViewWindows, WritesAScreenShotAndAFrame)
{
    const WindowCase& c = GetParam();
    ScratchName shot(L"shot.png");
    ScratchName frame(L"frame.png");
    std::vector<std::wstring> arguments{L"--skin", SkinPath(c.skin), L"--item", c.item};
    if (c.group)
        arguments.insert(arguments.end(), {L"--group", c.group});
    arguments.insert(arguments.end(), {L"--shot", shot.Path(), L"--frame", frame.Path()});
    ASSERT_EQ(RunViewer(arguments), 0);

    const NuvSkinRect rect = ItemRect(c.skin, c.item);
    auto framePicture = LoadPng(frame.Path());
    auto shotPicture = LoadPng(shot.Path());
    ASSERT_TRUE(framePicture && shotPicture);
    EXPECT_EQ(int(framePicture->GetWidth()), rect.width);
    EXPECT_EQ(int(framePicture->GetHeight()), rect.height);
    EXPECT_EQ(int(shotPicture->GetWidth()), rect.width);
    EXPECT_EQ(int(shotPicture->GetHeight()), rect.height);
    EXPECT_FALSE(IsUniform(*framePicture));
    EXPECT_FALSE(IsUniform(*shotPicture)) << "the window is on the screen";
}

INSTANTIATE_TEST_SUITE_P(SampleSkins, SkinViewWindows,
                         ::testing::Values(WindowCase{L"AurelSound", L"Application Window", nullptr},
                                           WindowCase{L"AurelSound", L"Advanced Window", L"Advanced ZYRAHD Controls"},
                                           WindowCase{L"AurelVoice", L"Application Window", nullptr},
                                           WindowCase{L"AurelVoice", L"Advanced Window", nullptr},
                                           WindowCase{L"AurelVoicePro", L"Application Window", nullptr},
                                           WindowCase{L"AurelVoicePro", L"Advanced Window",
                                                      L"Advanced ZYRAHD Controls"},
                                           WindowCase{L"ZyraHD", L"Application Window", nullptr},
                                           WindowCase{L"ZyraHD", L"Advanced Window", L"Advanced ZYRAHD Controls"}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             // Test names may not contain spaces, so AurelSound with Application
                             // Window becomes AurelSoundApplicationWindow. Names must also be
                             // unique, so a second case with the same skin and item would need the
                             // group in its name.
                             std::wstring name = std::wstring(info.param.skin) + info.param.item;
                             std::string out;
                             for (wchar_t ch : name)
                                 if (ch != L' ')
                                     out += static_cast<char>(ch);
                             return out;
                         });

TEST(SkinView, AClickTurnsTheButtonOn)
{
    ScratchName before(L"before.png");
    ScratchName after(L"after.png");
    ScratchName log(L"click.log");
    const std::wstring skin = SkinPath(L"AurelSound");
    ASSERT_EQ(RunViewer({L"--skin", skin, L"--frame", before.Path()}), 0);
    ASSERT_EQ(RunViewer({L"--skin", skin, L"--click", L"Power Button", L"--frame", after.Path(), L"--log", log.Path()}),
              0);
    // The whole log is compared, so a second toggle from the one press and release would fail too.
    EXPECT_EQ(ReadText(log.Path()), "clicked Power Button On\n");

    const NuvSkinRect button = ItemRect(L"AurelSound", L"Power Button");
    auto off = LoadPng(before.Path());
    auto on = LoadPng(after.Path());
    ASSERT_TRUE(off && on);
    EXPECT_NE(PixelAt(*off, button.x + button.width / 2, button.y + button.height / 2),
              PixelAt(*on, button.x + button.width / 2, button.y + button.height / 2));
}

TEST(SkinView, ADragMovesTheSliderAndItsPin)
{
    ScratchName before(L"before.png");
    ScratchName after(L"after.png");
    ScratchName log(L"drag.log");
    const std::wstring skin = SkinPath(L"AurelSound");
    const std::vector<std::wstring> window{L"--skin", skin, L"--item", L"Advanced Window", L"--group",
                                           L"Advanced ZYRAHD Controls"};
    std::vector<std::wstring> plain = window;
    plain.insert(plain.end(), {L"--frame", before.Path()});
    ASSERT_EQ(RunViewer(plain), 0);
    std::vector<std::wstring> dragged = window;
    dragged.insert(dragged.end(), {L"--click", L"Steadvol Button", L"--drag", L"ZYRAHD Definition Level Slider", L"70",
                                   L"--frame", after.Path(), L"--log", log.Path()});
    ASSERT_EQ(RunViewer(dragged), 0);

    const std::string text = ReadText(log.Path());
    EXPECT_EQ(text.find("clicked Steadvol Button On\n"), 0u) << text;
    // The drag moves in eight steps, and values passed on the way may be logged as well, so only
    // the last line is fixed.
    const std::string last = "slider ZYRAHD Definition Level Slider 70\n";
    // Without this check a shorter log would make the unsigned subtraction below wrap, and substr
    // would throw.
    ASSERT_GE(text.size(), last.size()) << text;
    EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;

    // The pin's centre at 70 %: 70 % of the slider's width from its left edge.
    const NuvSkinRect slider = ItemRect(L"AurelSound", L"ZYRAHD Definition Level Slider");
    // Multiplying first matters in integers: a slider at 40 with width 200 gives 40 + 14000 / 100
    // = 180, while 70 / 100 alone would be 0.
    const int x = slider.x + slider.width * 70 / 100;
    const int y = slider.y + slider.height / 2;
    auto at50 = LoadPng(before.Path());
    auto at70 = LoadPng(after.Path());
    ASSERT_TRUE(at50 && at70);
    EXPECT_NE(PixelAt(*at50, x, y), PixelAt(*at70, x, y));
}

// The window's extended style, read from the running viewer.
DWORD ViewerWindowStyle(const std::vector<std::wstring>& options, bool& found)
{
    // The wait keeps the window up for 2.5 seconds after its first frame, long enough for the 20
    // ms polling below to meet it.
    std::vector<std::wstring> arguments{L"--skin", SkinPath(L"AurelVoice"), L"--wait", L"2500"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    Viewer viewer(arguments);
    found = false;
    DWORD style = 0;
    const ULONGLONG end = ::GetTickCount64() + 30000;
    while (viewer.Started() && !found && ::GetTickCount64() < end)
    {
        if (HWND window = ::FindWindowW(L"NuvSkinViewWindow", nullptr))
        {
            style = static_cast<DWORD>(::GetWindowLongW(window, GWL_EXSTYLE));
            found = true;
        }
        ::Sleep(20);
    }
    // The viewer must be gone before the next call, since FindWindowW goes by class name alone and
    // could pick up the earlier window. EXPECT is used because ASSERT cannot return from a
    // function with a result.
    EXPECT_EQ(viewer.Wait(), 0);
    return style;
}

TEST(SkinView, OpaqueShowsTheWindowWithoutAlpha)
{
    bool found = false;
    EXPECT_TRUE(ViewerWindowStyle({}, found) & WS_EX_LAYERED);
    EXPECT_TRUE(found);
    EXPECT_FALSE(ViewerWindowStyle({L"--opaque"}, found) & WS_EX_LAYERED);
    // A window that was never found leaves the style at 0, which would satisfy the check above by
    // itself.
    EXPECT_TRUE(found);
}

TEST(SkinView, MissingSkinItemOrControlFails)
{
    const std::wstring skin = SkinPath(L"AurelSound");
    // Each case stops at a different check. Power Button exists but is no slider, and the last
    // slider exists in the skin but is hidden by the choice of another group, so it is never
    // bound.
    const std::vector<std::vector<std::wstring>> cases{
        {L"--skin", SkinPath(L"NoSuchSkin")},
        {L"--skin", skin, L"--item", L"No Such Window"},
        {L"--skin", skin, L"--click", L"No Such Button"},
        {L"--skin", skin, L"--drag", L"Power Button", L"50"},
        {L"--skin", skin, L"--meter", L"No Such Meter", L"10"},
        {L"--skin", skin, L"--item", L"Advanced Window", L"--group", L"Advanced AMHD Controls", L"--click",
         L"ZYRAHD Definition Level Slider"},
    };
    for (const auto& arguments : cases)
        EXPECT_EQ(RunViewer(arguments), 1) << testing::PrintToString(arguments.back());
    // With only X after it, --drag has one argument left instead of two, matches no option and
    // ends in the usage text.
    EXPECT_EQ(RunViewer({L"--skin", skin, L"--drag", L"X"}), 2) << "a bad command line";
}
} // namespace
