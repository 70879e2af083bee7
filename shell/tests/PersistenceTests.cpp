// What the panel keeps between runs: the Startup-folder shortcut and the Run
// value, the window position and its clamp to a monitor, the kernel back
// end's saved device, and the changes the way out cannot save.
#include <windows.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "NuvAtomicFile.h"
#include "NuvAurelPreferences.h"
#include "NuvPanelPersistence.h"
#include "NuvRunPanel.h"
#include "NuvScopedSeam.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "NuvShellState.h"
#include "NuvStartOptions.h"
#include "NuvStringHandler.h"
#include "NuvUTSApplicationControls.h"

using Microsoft::WRL::ComPtr;

namespace
{
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring SelfPath()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

struct LinkFields
{
    bool loaded = false;
    std::wstring target, arguments, folder, description;
};

LinkFields ReadLink(const std::wstring& path)
{
    LinkFields fields;
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) ||
        FAILED(link.As(&file)) || FAILED(file->Load(path.c_str(), STGM_READ)))
        return fields;
    std::vector<wchar_t> buffer(4096);
    link->GetPath(buffer.data(), 4096, nullptr, SLGP_RAWPATH);
    fields.target = buffer.data();
    link->GetArguments(buffer.data(), 4096);
    fields.arguments = buffer.data();
    link->GetWorkingDirectory(buffer.data(), 4096);
    fields.folder = buffer.data();
    link->GetDescription(buffer.data(), 4096);
    fields.description = buffer.data();
    fields.loaded = true;
    return fields;
}

bool RunValueExists(const std::wstring& name)
{
    return ::RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

void WriteRunValue(const std::wstring& name)
{
    const wchar_t data[] = L"C:\\old.exe";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), REG_SZ, data, sizeof data), ERROR_SUCCESS);
}

class RunAtLogonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_startup.IsReady());
        NuvStringHandler::Instance().ClearForTesting();
        m_title = L"Nuv Logon Test " + std::to_wstring(::GetCurrentProcessId());
        NuvStringHandler::Instance().SetString(L"Application Title", m_title);
        NuvRunAtLogonSeams seams;
        seams.startupFolder = [this](std::wstring& folder) {
            folder = m_startup.Path();
            return m_folderKnown;
        };
        seams.programPath = [] { return SelfPath(); };
        SetRunAtLogonSeamsForTesting(seams);
    }
    void TearDown() override
    {
        SetRunAtLogonSeamsForTesting({});
        NuvStringHandler::Instance().ClearForTesting();
        (void)::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, m_title.c_str());
    }
    std::wstring LinkPath() const { return m_startup.File(m_title + L".lnk"); }

    nuv::ScopedCom m_com;
    nuv::testing::ScratchFolder m_startup{L"shell-startup"};
    std::wstring m_title;
    bool m_folderKnown = true;
};

TEST_F(RunAtLogonTest, TheFlagWritesTheShortcutAndItsAbsenceDeletesIt)
{
    WriteRunValue(m_title);
    const std::wstring archive = L"C:\\skins\\A B.zip";
    UpdateRunAtLogon(true, archive);
    const LinkFields link = ReadLink(LinkPath());
    ASSERT_TRUE(link.loaded);
    EXPECT_EQ(link.target, SelfPath());
    EXPECT_EQ(link.arguments, L"/h /f=\"C:\\skins\\A B.zip\"");
    EXPECT_EQ(link.folder, SelfPath().substr(0, SelfPath().find_last_of(L'\\')));
    EXPECT_EQ(link.description, m_title);
    // The shortcut takes the Run value's place.
    EXPECT_FALSE(RunValueExists(m_title));

    WriteRunValue(m_title);
    UpdateRunAtLogon(false, archive);
    EXPECT_FALSE(nuv::testing::FileExists(LinkPath()));
    EXPECT_FALSE(RunValueExists(m_title));
}

TEST_F(RunAtLogonTest, WithoutATitleNothingIsTouched)
{
    UpdateRunAtLogon(true, L"C:\\a.zip");
    ASSERT_TRUE(nuv::testing::FileExists(LinkPath()));
    WriteRunValue(m_title);
    NuvStringHandler::Instance().ClearForTesting();
    UpdateRunAtLogon(false, L"C:\\a.zip");
    EXPECT_TRUE(nuv::testing::FileExists(LinkPath()));
    EXPECT_TRUE(RunValueExists(m_title));
}

TEST_F(RunAtLogonTest, NoStartupFolderOrATitleThatIsNoFileNameLeavesOnlyTheRunValueDeleted)
{
    m_folderKnown = false;
    WriteRunValue(m_title);
    UpdateRunAtLogon(true, L"C:\\a.zip");
    EXPECT_TRUE(m_startup.Entries().empty());
    EXPECT_FALSE(RunValueExists(m_title));

    m_folderKnown = true;
    const std::wstring titles[] = {L"a\\b", L"..", L"a/b", L"c:x", L"a*b", L"tab\there"};
    for (const std::wstring& title : titles)
    {
        NuvStringHandler::Instance().SetString(L"Application Title", title);
        WriteRunValue(title);
        UpdateRunAtLogon(true, L"C:\\a.zip");
        EXPECT_TRUE(m_startup.Entries().empty()) << testing::PrintToString(title);
        EXPECT_FALSE(RunValueExists(title)) << testing::PrintToString(title);
        (void)::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, title.c_str());
    }
    // "a\b" would have named "b.lnk" in a subfolder "a".
    EXPECT_FALSE(nuv::testing::FileExists(m_startup.File(L"a")));
}

// Needs a UTF-8 Unix locale (Wine makes no file named with "Ω" under
// LANG=C): run by the shell.UnicodeTitle test with LC_ALL=C.UTF-8.
TEST_F(RunAtLogonTest, DISABLED_ANonAsciiTitleNamesItsLinkExactly)
{
    m_title = L"\u03A9mega Test";
    NuvStringHandler::Instance().SetString(L"Application Title", m_title);
    WriteRunValue(m_title);
    UpdateRunAtLogon(true, L"C:\\a.zip");
    EXPECT_EQ(m_startup.Entries(), std::vector<std::wstring>{m_title + L".lnk"});
    const LinkFields link = ReadLink(LinkPath());
    ASSERT_TRUE(link.loaded);
    EXPECT_EQ(link.description, m_title);
    EXPECT_FALSE(RunValueExists(m_title));
}

TEST(StartupFolder, IsTheUsersStartupFolder)
{
    nuv::ScopedCom com;
    std::wstring folder;
    ASSERT_TRUE(GetStartupFolder(folder));
    wchar_t expected[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, expected)));
    EXPECT_EQ(::lstrcmpiW(folder.c_str(), expected), 0) << testing::PrintToString(folder);
}

// ---- the clamp ----

class ClampTest : public ::testing::Test
{
protected:
    void TearDown() override { SetMonitorSeamsForTesting({}); }

    // A plain popup of that size at (x, y).
    HWND MakeWindow(int x, int y, int width, int height)
    {
        m_window = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, x, y, width, height, nullptr,
                                     nullptr, nullptr, nullptr);
        return m_window;
    }
    ~ClampTest() override
    {
        if (m_window)
            ::DestroyWindow(m_window);
    }
    void UseMonitors(std::vector<NuvPixelRect> monitors)
    {
        NuvMonitorSeams seams;
        seams.nearestMonitor = [monitors](const RECT& window, NuvPixelRect& bounds) {
            // The nearest by the window's left edge, as far as these tests go.
            if (monitors.empty())
                return false;
            bounds = monitors.front();
            for (const NuvPixelRect& m : monitors)
                if (window.left >= m.left)
                    bounds = m;
            return true;
        };
        seams.virtualScreenSize = [] { return SIZE{1600, 900}; };
        SetMonitorSeamsForTesting(seams);
    }

    HWND m_window = nullptr;
};

TEST_F(ClampTest, PointsArePulledInsideTheMonitorNearestTheWindow)
{
    struct Case
    {
        int windowX;
        NuvSkinPoint in;
        NuvSkinPoint out;
    };
    const Case cases[] = {
        {0, {1000, 700}, {1024 - 200, 768 - 100}}, // right and bottom overflow
        {0, {-50, -20}, {0, 0}},                   // left and top
        {0, {10, 10}, {10, 10}},                   // inside
        {0, {824, 668}, {824, 668}},               // exactly at the edges
        {1100, {5000, 10}, {2048 - 200, 10}},      // on the second monitor
        {1100, {900, 10}, {1024, 10}},             // left of the second monitor
    };
    UseMonitors({{0, 0, 1024, 768}, {1024, 0, 2048, 768}});
    for (const Case& c : cases)
    {
        ASSERT_TRUE(MakeWindow(c.windowX, 0, 200, 100));
        NuvSkinPoint point = c.in;
        ClampWindowPosition(m_window, point);
        EXPECT_EQ(point, c.out) << c.in.x << "," << c.in.y;
        ::DestroyWindow(m_window);
        m_window = nullptr;
    }
}

TEST_F(ClampTest, WithoutAMonitorTheVirtualScreenFromTheOriginBounds)
{
    UseMonitors({});
    ASSERT_TRUE(MakeWindow(0, 0, 200, 100));
    NuvSkinPoint point{5000, -30};
    ClampWindowPosition(m_window, point);
    EXPECT_EQ(point, (NuvSkinPoint{1600 - 200, 0}));
}

TEST_F(ClampTest, NoWindowNoChange)
{
    NuvSkinPoint point{5000, 5000};
    ClampWindowPosition(nullptr, point);
    EXPECT_EQ(point, (NuvSkinPoint{5000, 5000}));
}

TEST_F(ClampTest, OnTheRealMonitor)
{
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    struct Case
    {
        int windowWidth;
        NuvSkinPoint in;
        NuvSkinPoint out;
    };
    const Case cases[] = {
        {200, {5000, 5000}, {width - 200, height - 100}},
        {200, {-500, -300}, {0, 0}},
        {200, {100, 100}, {100, 100}},
        // Wider than the monitor: it ends left of it.
        {width + 176, {0, 0}, {-176, 0}},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(MakeWindow(0, 0, c.windowWidth, 100));
        NuvSkinPoint point = c.in;
        ClampWindowPosition(m_window, point);
        EXPECT_EQ(point, c.out) << c.in.x << "," << c.in.y;
        ::DestroyWindow(m_window);
        m_window = nullptr;
    }
}

// ---- the saved device ----

class DeviceBackEnd : public INuvAudioSystem
{
public:
    std::vector<NuvAudioDeviceEntry> devices;
    std::vector<std::wstring> selections; // "text:<id>" or "index:<n>"
    NuvVariant current;

    bool SetProperty(NuvAudioProperty property, const VARIANT& value) override
    {
        if (property != NuvAudioProperty::CurrentDevice)
            return false;
        if (value.vt == VT_BSTR)
            selections.push_back(L"text:" + std::wstring(value.bstrVal ? value.bstrVal : L""));
        else if (value.vt == VT_UI4)
            selections.push_back(L"index:" + std::to_wstring(value.ulVal));
        return true;
    }
    bool GetProperty(NuvAudioProperty property, VARIANT& value) override
    {
        if (property != NuvAudioProperty::CurrentDevice || current.v.vt == VT_EMPTY)
            return false;
        return SUCCEEDED(::VariantCopy(&value, &current.v));
    }
    void RefreshControls(const NuvStringList&) override {}
    void GetDevices(std::vector<NuvAudioDeviceEntry>& list, bool) override { list = devices; }
    void Advise(INuvAudioSystemNotify*) override {}
    void Unadvise(INuvAudioSystemNotify*) override {}
    bool TakeDeviceTestFailed(bool) override { return false; }
};

NuvAudioDeviceEntry TextDevice(const wchar_t* id)
{
    NuvAudioDeviceEntry entry;
    entry.SetId(id);
    return entry;
}

NuvAudioDeviceEntry IndexDevice(ULONG index)
{
    NuvAudioDeviceEntry entry;
    ::VariantClear(&entry.m_id);
    entry.m_id.vt = VT_UI4;
    entry.m_id.ulVal = index;
    return entry;
}

class SavedDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsReady());
        NuvAurelPreferences::ResetForTesting();
        NuvAurelPreferences& preferences = NuvAurelPreferences::Instance();
        preferences.SetLocalAppDataLookup([this](std::wstring& folder) {
            folder = m_folder.Path();
            return true;
        });
        preferences.Configure(L"Test.ini", L"\\Nuv", nullptr);
        m_ini = m_folder.Path() + L"\\Nuv\\Test.ini";
    }
    void TearDown() override { NuvAurelPreferences::ResetForTesting(); }

    void Store(const wchar_t* value)
    {
        ::WritePrivateProfileStringW(L"GENERAL", L"Default_Device", value, m_ini.c_str());
    }
    std::wstring Stored()
    {
        wchar_t text[256] = {};
        ::GetPrivateProfileStringW(L"GENERAL", L"Default_Device", L"<none>", text, 256, m_ini.c_str());
        return text;
    }

    nuv::testing::ScratchFolder m_folder{L"shell-device"};
    std::wstring m_ini;
    DeviceBackEnd m_backEnd;
};

TEST_F(SavedDeviceTest, TheFirstDevicesIdKindDecidesHowTheSavedDeviceIsRead)
{
    struct Case
    {
        std::vector<NuvAudioDeviceEntry> devices;
        const wchar_t* stored; // null: absent
        std::vector<std::wstring> selections;
    };
    const Case cases[] = {
        {{TextDevice(L"\\\\?\\dev#a"), TextDevice(L"\\\\?\\dev#b")}, L"\\\\?\\dev#b", {L"text:\\\\?\\dev#b"}},
        {{IndexDevice(0), IndexDevice(1)}, L"1", {L"index:1"}},
        {{IndexDevice(0), IndexDevice(1)}, L"-1", {}},
        {{IndexDevice(0), IndexDevice(1)}, nullptr, {}},
        {{}, L"1", {}},
    };
    for (const Case& c : cases)
    {
        Store(c.stored);
        m_backEnd.devices = c.devices;
        m_backEnd.selections.clear();
        EXPECT_EQ(LoadDefaultDevice(&m_backEnd), !c.selections.empty());
        EXPECT_EQ(m_backEnd.selections, c.selections) << (c.stored ? c.stored : L"(absent)");
    }
    EXPECT_FALSE(LoadDefaultDevice(nullptr));
}

TEST_F(SavedDeviceTest, TheCurrentDeviceIsSavedAsTextOrAsAnInteger)
{
    Store(nullptr);
    (void)NuvSetVariantText(m_backEnd.current.v, L"\\\\?\\dev#a");
    SaveDefaultDevice(&m_backEnd);
    EXPECT_EQ(Stored(), L"\\\\?\\dev#a");

    ::VariantClear(&m_backEnd.current.v);
    m_backEnd.current.v.vt = VT_UI4;
    m_backEnd.current.v.ulVal = 2;
    SaveDefaultDevice(&m_backEnd);
    EXPECT_EQ(Stored(), L"2");

    Store(nullptr);
    ::VariantClear(&m_backEnd.current.v);
    SaveDefaultDevice(&m_backEnd);
    EXPECT_EQ(Stored(), L"<none>");
}

TEST_F(SavedDeviceTest, WithoutPreferencesNothingIsReadOrWritten)
{
    NuvAurelPreferences::ResetForTesting();
    m_backEnd.devices = {IndexDevice(0)};
    EXPECT_FALSE(LoadDefaultDevice(&m_backEnd));
    EXPECT_TRUE(m_backEnd.selections.empty());
}
} // namespace

namespace
{
bool FailEveryWrite(nuv::AtomicWriteStep)
{
    return true;
}
} // namespace

// The panel's own controls changed while their file could not be written:
// the way out of the process writes the change into the file, or beside it,
// and only when it can do neither does one box tell the user which file's
// changes are lost.
TEST(WayOut, AChangeThatCannotBeKeptIsToldInOneBox)
{
    enum class AtExit
    {
        Writable,
        HeldOpen,   // by another program: the change waits beside the file
        NoWriteAtAll // a full disk
    };
    const struct
    {
        const char* what;
        AtExit atExit;
        bool told;
    } cases[] = {
        {"the file writable again", AtExit::Writable, false},
        {"the file held open", AtExit::HeldOpen, false},
        {"nothing can be written", AtExit::NoWriteAtAll, true},
    };
    constexpr const char* kOverride = "CUSTOAS-Override Speaker Type";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        nuv::testing::ScratchFolder folder(L"shell-way-out");
        const std::wstring path = folder.File(L"Nuv Aurel Sound AppControls.xml");
        std::vector<std::wstring> boxes;
        std::wstring caption;
        UINT flags = 0;
        const nuv::testing::ScopedSeam sink(&SetShellMessageSink,
                                            ShellMessageSink([&](const std::wstring& text, const std::wstring& title,
                                                                 UINT style) {
                                                boxes.push_back(text);
                                                caption = title;
                                                flags = style;
                                                return IDOK;
                                            }));
        {
            // Both outlive the process scope: its end is the way out.
            std::optional<nuv::testing::ScopedSeam<nuv::AtomicWriteFaultHook>> fault;
            nuv::ScopedFile held;
            NuvPanelProcessScope process;
            if (c.atExit == AtExit::HeldOpen)
            {
                ASSERT_TRUE(nuv::WriteFileAtomically(path, std::string("<presetlist></presetlist>")));
                held = nuv::testing::HoldWithoutSharing(path);
                ASSERT_TRUE(held);
            }
            NuvUTSApplicationControls& controls = NuvUTSApplicationControls::Instance();
            NuvUTSApplicationControls::ResetForTesting();
            static_cast<void>(controls.Load(path));
            controls.AddControl(NuvUTSControlValue(kOverride, "AURGLOB-Internal"));
            fault.emplace(&nuv::SetAtomicWriteFaultHookForTesting, &FailEveryWrite);
            ASSERT_TRUE(controls.SetControl(NuvUTSControlValue(kOverride, "AURGLOB-External")));
            if (c.atExit != AtExit::NoWriteAtAll)
                fault.reset();
            ASSERT_TRUE(boxes.empty());
        }
        NuvUTSApplicationControls::ResetForTesting();
        if (!c.told)
        {
            EXPECT_TRUE(boxes.empty());
            const std::wstring written = c.atExit == AtExit::HeldOpen ? path + L".unsaved" : path;
            std::string bytes;
            ASSERT_TRUE(nuv::ReadWholeFile(written, bytes));
            EXPECT_NE(bytes.find("AURGLOB-External"), std::string::npos);
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], std::wstring(kUnkeptChangesMessage) + L"\n" + path);
        EXPECT_EQ(caption, NuvShellState::Instance().m_applicationTitle);
        EXPECT_EQ(flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
        EXPECT_FALSE(nuv::testing::FileExists(path));
        EXPECT_FALSE(nuv::testing::FileExists(path + L".unsaved"));
    }
}
