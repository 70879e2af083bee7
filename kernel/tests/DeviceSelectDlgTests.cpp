// The device selection dialog, shown headless and driven from its own modal
// loop, over a small recording back end and the simulated waveOut devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KernelMediaTestSupport.h"
#include "NuvAurelPreferences.h"
#include "NuvDeviceSelectDlg.h"
#include "NuvDeviceSelectIds.h"
#include "NuvModalDialogDriver.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "NuvStringHandler.h"

using nuv::testing::ModalDialogDriver;

namespace
{
// A back end that lists named devices by id and records every selection.
class RecordingAudioSystem : public INuvAudioSystem
{
public:
    struct Device
    {
        std::wstring id;
        std::wstring name;
    };

    // The attempt goes into selections before selectionFails is looked at, so a refused selection
    // still shows up there while current keeps its old value. A property other than CurrentDevice,
    // or a value that is not a BSTR, is refused and leaves no trace.
    bool SetProperty(NuvAudioProperty property, const VARIANT& value) override
    {
        if (property != NuvAudioProperty::CurrentDevice || V_VT(&value) != VT_BSTR)
            return false;
        selections.push_back(V_BSTR(&value));
        if (selectionFails)
            return false;
        current = V_BSTR(&value);
        return true;
    }
    // An empty current means there is no device to report, and the caller's value is left
    // untouched. Otherwise the old content is cleared first, since it may own memory, and the
    // caller becomes the owner of the newly allocated string.
    bool GetProperty(NuvAudioProperty property, VARIANT& value) override
    {
        if (property != NuvAudioProperty::CurrentDevice || current.empty())
            return false;
        ::VariantClear(&value);
        V_VT(&value) = VT_BSTR;
        V_BSTR(&value) = ::SysAllocString(current.c_str());
        return true;
    }
    void RefreshControls(const NuvStringList&) override {}
    // Appends without clearing the list. Devices with an empty name are passed on as they are, so
    // leaving them out is up to the dialog.
    void GetDevices(std::vector<NuvAudioDeviceEntry>& list, bool) override
    {
        for (const Device& device : devices)
        {
            NuvAudioDeviceEntry entry;
            entry.SetId(device.id);
            entry.m_name = device.name;
            entry.m_usable = true;
            list.push_back(std::move(entry));
        }
    }
    uint32_t GetWaveOutDeviceId() override { return waveOut; }
    void Advise(INuvAudioSystemNotify*) override {}
    void Unadvise(INuvAudioSystemNotify*) override {}
    bool TakeDeviceTestFailed(bool) override { return testFailed; }

    std::vector<Device> devices{{L"A", L"Speakers"}, {L"B", L"Headphones"}};
    std::wstring current = L"A";
    std::vector<std::wstring> selections;
    // Number 1 is the second of the two simulated devices that SetUp loads, the one tests reach as
    // WaveOuts()[1].
    uint32_t waveOut = 1;
    bool testFailed = false;
    bool selectionFails = false;
};

std::wstring FixturePath(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

// Each test queues its steps on a driver first and runs the dialog afterwards, because the run
// returns when the dialog has ended. What happened is then read from m_system, the preferences
// file and the simulated media lines.
class DeviceSelectDialog : public SimMediaTest
{
protected:
    void SetUp() override
    {
        Load("waveout -\nwaveout -\n");
        ASSERT_TRUE(m_folder.IsReady());
        // The preferences are a process-wide singleton, so state left by an earlier test is
        // dropped first. The lookup goes in before Configure, so that the ini file ends up in this
        // test's scratch folder and not in the real user's.
        NuvAurelPreferences::ResetForTesting();
        NuvAurelPreferences& preferences = NuvAurelPreferences::Instance();
        preferences.SetLocalAppDataLookup([this](std::wstring& folder) {
            folder = m_folder.Path();
            return true;
        });
        preferences.Configure(L"Nuv Aurel Sound.ini", L"\\Nuv Labs\\Nuv Aurel Sound", nullptr);
        // "DevSel Test Button" is left out of the table on purpose: ItemsCaptionTextsAndPlacement
        // expects an empty text for it.
        NuvStringHandler& strings = NuvStringHandler::Instance();
        strings.ClearForTesting();
        strings.SetString(L"Application Title", L"Aurel Sound");
        strings.SetString(L"DevSel Title", L"Device Choice");
        strings.SetString(L"DevSel Instructions", L"Pick a device.");
        strings.SetString(L"DevSel Use Button", L"Use It");
    }
    // Both singletons outlive the fixture, and the lookup given to the preferences holds this
    // fixture's pointer, so they are reset while the fixture still exists.
    void TearDown() override
    {
        NuvStringHandler::Instance().ClearForTesting();
        NuvAurelPreferences::ResetForTesting();
        SimMediaTest::TearDown();
    }

    // "ShowDevSelect" as written in the file; -7 when it is not there.
    int ShowDevSelect() const
    {
        // Goes to the file itself, not through the preferences object, so it shows what really
        // reached the disk. Needs configured preferences: GetUserPreferences() is null after a
        // bare ResetForTesting, and this line dereferences it.
        const std::wstring file = NuvAurelPreferences::Instance().GetUserPreferences()->GetFilePath();
        return static_cast<int>(::GetPrivateProfileIntW(L"GENERAL", L"ShowDevSelect", -7, file.c_str()));
    }

    // Steps must be queued on m_driver_ before this call. The Forced check tells a dialog that
    // closed through its steps from one the driver had to end, which could otherwise pass for a
    // cancel.
    INT_PTR Run(NuvDeviceSelectDlg& dialog, int resource = IDD_NUV_DEVICE_SELECT)
    {
        const INT_PTR result = dialog.Run(nullptr, resource);
        EXPECT_FALSE(m_driver_.Forced()) << "the dialog did not end by its own steps";
        return result;
    }

    nuv::testing::ScratchFolder m_folder{L"devsel"};
    RecordingAudioSystem m_system;
    // Serves tests that run a single dialog. Tests that loop over cases make a driver for each
    // pass, so steps left over from one pass cannot reach the next dialog.
    ModalDialogDriver m_driver_;
};

// Trying a device really switches the back end to it, so Cancel has to switch back to the device
// that was current when the dialog opened.
TEST_F(DeviceSelectDialog, TestBThenCancelRestoresA)
{
    NuvDeviceSelectDlg dialog(&m_system);
    m_driver_.SelectItem(IDC_NUV_DEVSEL_LIST, 1);
    m_driver_.Command(IDC_NUV_DEVSEL_TEST);
    m_driver_.Command(IDCANCEL);
    EXPECT_EQ(Run(dialog), IDCANCEL);
    // B comes from the Test button and A from Cancel. Checking current alone would also pass if
    // Test had never selected anything.
    EXPECT_EQ(m_system.selections, (std::vector<std::wstring>{L"B", L"A"}));
    EXPECT_EQ(m_system.current, L"A");
    EXPECT_EQ(ShowDevSelect(), -7) << "the key stays as it was";
    // The first 1 after open is m_system.waveOut, and the 44100 of the write is the size
    // LoadsTheSoundFromItsModule expects of the test sound.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"waveout open 1 1 44100 16", "waveout write 1 44100"}));
}

// Test leaves B current in the back end, so OK must select the picked A again. An OK that kept
// whatever was tested last would end with B here.
TEST_F(DeviceSelectDialog, TestBThenUseWithAPicked)
{
    NuvDeviceSelectDlg dialog(&m_system);
    m_driver_.SelectItem(IDC_NUV_DEVSEL_LIST, 1);
    m_driver_.Command(IDC_NUV_DEVSEL_TEST);
    m_driver_.SelectItem(IDC_NUV_DEVSEL_LIST, 0);
    m_driver_.Command(IDOK);
    EXPECT_EQ(Run(dialog), IDOK);
    EXPECT_EQ(m_system.current, L"A");
    // OK writes 0, the value that keeps the dialog from being offered again; see
    // IsOfferedOnlyWhenItShould.
    EXPECT_EQ(ShowDevSelect(), 0);
    EXPECT_EQ(dialog.GetSelectedIndex(), 0);
}

TEST_F(DeviceSelectDialog, UseWithoutAPreselectionKeepsTheCurrentDevice)
{
    // This id is not among the listed devices, so the dialog has no row to preselect.
    m_system.current = L"elsewhere";
    NuvDeviceSelectDlg dialog(&m_system);
    // 99 is neither LB_ERR nor a row of the list, so a probe that never ran cannot pass for a
    // result.
    int selected = 99;
    // Queued ahead of OK, so it reads the list before any step has changed the selection.
    m_driver_.Add([&](HWND dialogWindow) {
        selected = static_cast<int>(
            ::SendDlgItemMessageW(dialogWindow, IDC_NUV_DEVSEL_LIST, LB_GETCURSEL, 0, 0));
    });
    m_driver_.Command(IDOK);
    EXPECT_EQ(Run(dialog), IDOK);
    EXPECT_EQ(selected, LB_ERR);
    // With no row picked, OK ends the dialog without a single call to select a device, not even
    // one that sets the old id again.
    EXPECT_EQ(m_system.selections, std::vector<std::wstring>());
    EXPECT_EQ(m_system.current, L"elsewhere");
}

// Enter must take the same path as the OK button, including the write of ShowDevSelect.
TEST_F(DeviceSelectDialog, EnterIsUseSelected)
{
    NuvDeviceSelectDlg dialog(&m_system);
    m_driver_.Enter();
    EXPECT_EQ(Run(dialog), IDOK);
    EXPECT_EQ(ShowDevSelect(), 0);
}

// B is tested first so that there is something to restore: closing the window has to undo it just
// as Cancel does, and leave the key unwritten.
TEST_F(DeviceSelectDialog, TheCloseBoxRestoresAndCancels)
{
    NuvDeviceSelectDlg dialog(&m_system);
    m_driver_.SelectItem(IDC_NUV_DEVSEL_LIST, 1);
    m_driver_.Command(IDC_NUV_DEVSEL_TEST);
    m_driver_.CloseBox();
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_EQ(m_system.current, L"A");
    EXPECT_EQ(ShowDevSelect(), -7);
}

TEST_F(DeviceSelectDialog, ADialogThatCannotBeMadeIsNoChoice)
{
    NuvDeviceSelectDlg dialog(&m_system);
    // 4242 stands for a template that does not exist. The failure to create the dialog is turned
    // into IDCANCEL, so callers need no separate error case.
    EXPECT_EQ(Run(dialog, 4242), IDCANCEL);
    EXPECT_FALSE(m_driver_.SawDialog());
    EXPECT_EQ(ShowDevSelect(), -7) << "still offered next time";
}

TEST_F(DeviceSelectDialog, ItemsCaptionTextsAndPlacement)
{
    // The unnamed device sits between the named ones to show how rows are numbered. Headphones is
    // entry 2 of the back end's list but carries item data 1, so the data counts the devices kept,
    // not the ones reported.
    m_system.devices = {{L"A", L"Speakers"}, {L"U", L""}, {L"B", L"Headphones"}};
    NuvDeviceSelectDlg dialog(&m_system);
    // Filled by the probe while the window exists and checked after Run, when the window is gone.
    std::vector<std::wstring> items, texts;
    std::vector<LRESULT> data;
    RECT window{}, client{};
    LONG_PTR exStyle = 0;
    BOOL testEnabled = FALSE;
    m_driver_.Add([&](HWND dialogWindow) {
        items = ModalDialogDriver::ListItems(dialogWindow, IDC_NUV_DEVSEL_LIST);
        for (int i = 0; i < 2; ++i)
            data.push_back(::SendDlgItemMessageW(dialogWindow, IDC_NUV_DEVSEL_LIST, LB_GETITEMDATA, i, 0));
        // The order here must match the expected texts below: caption, Test button, instructions,
        // OK, Cancel. The instructions are read through the control id -1.
        texts = {ModalDialogDriver::Text(dialogWindow), ModalDialogDriver::ItemText(dialogWindow, IDC_NUV_DEVSEL_TEST),
                 ModalDialogDriver::ItemText(dialogWindow, -1), ModalDialogDriver::ItemText(dialogWindow, IDOK),
                 ModalDialogDriver::ItemText(dialogWindow, IDCANCEL)};
        ::GetWindowRect(dialogWindow, &window);
        ::GetClientRect(dialogWindow, &client);
        exStyle = ::GetWindowLongPtrW(dialogWindow, GWL_EXSTYLE);
        testEnabled = ::IsWindowEnabled(::GetDlgItem(dialogWindow, IDC_NUV_DEVSEL_TEST));
    });
    m_driver_.Command(IDCANCEL);
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"Speakers", L"Headphones"}));
    EXPECT_EQ(data, (std::vector<LRESULT>{0, 1}));
    // No "DevSel Test Button" in the table: an empty text.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Aurel Sound Device Choice", L"", L"Pick a device.", L"Use It",
                                                L"Cancel"}));
    // Centred by the client size, not by the larger window size. On a screen 1920 wide, a client
    // area of 400 puts the left edge at (1920 - 400) / 2 = 760, and the frame comes on top of
    // that.
    EXPECT_EQ(window.left, (::GetSystemMetrics(SM_CXSCREEN) - client.right) / 2);
    EXPECT_EQ(window.top, (::GetSystemMetrics(SM_CYSCREEN) - client.bottom) / 2);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(testEnabled);
}

TEST_F(DeviceSelectDialog, TestWithoutAPlayableDeviceLeavesTheDialogOpen)
{
    // Two ways for the sound not to play: the device exists but refuses to open, or the back end
    // has no waveOut number for it.
    for (const bool openFails : {true, false})
    {
        SCOPED_TRACE(openFails ? "open fails" : "no waveOut number");
        // Set on both passes, so the second one clears the failure of the first and depends on the
        // missing number alone.
        Media().WaveOuts()[1].openFails = openFails;
        m_system.waveOut = openFails ? 1 : 0xFFFFFFFF;
        NuvDeviceSelectDlg dialog(&m_system);
        ModalDialogDriver driver;
        bool open = false;
        driver.SelectItem(IDC_NUV_DEVSEL_LIST, 1);
        driver.Command(IDC_NUV_DEVSEL_TEST);
        // Runs after the Test command, so a dialog that had closed on the failure would leave this
        // false.
        driver.Add([&](HWND dialogWindow) { open = ::IsWindowVisible(dialogWindow) != FALSE; });
        driver.Command(IDCANCEL);
        EXPECT_EQ(dialog.Run(nullptr, IDD_NUV_DEVICE_SELECT), IDCANCEL);
        EXPECT_TRUE(open);
        EXPECT_EQ(LinesStarting("waveout write"), std::vector<std::string>());
    }
}

struct GateCase
{
    int showDevSelect; // -1: the key is missing
    bool testFailed;
    // Counts devices with a name. Every case also has the unnamed U, which must not count towards
    // a choice.
    size_t named;
    bool shown;
};

TEST_F(DeviceSelectDialog, IsOfferedOnlyWhenItShould)
{
    // The dialog is shown when the key is missing or 1, no device test has failed and at least two
    // devices have names. In {1, false, 1} the back end lists A and U, two entries but one name,
    // so nothing is offered.
    const GateCase cases[] = {
        {-1, false, 2, true}, {1, false, 2, true},  {0, false, 2, false}, {1, true, 2, false},
        {1, false, 1, false}, {0, true, 1, false}, {-1, true, 2, false},
    };
    const std::wstring file = NuvAurelPreferences::Instance().GetUserPreferences()->GetFilePath();
    for (const GateCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.showDevSelect) + (c.testFailed ? " failed " : " passed ") +
                     std::to_string(c.named));
        ::DeleteFileW(file.c_str());
        // The file was just deleted, so -1 leaves the key missing instead of inheriting the
        // previous case's value.
        if (c.showDevSelect >= 0)
            NuvAurelPreferences::Instance().GetUserPreferences()->SetInt(kPrefShowDevSelect, c.showDevSelect);
        m_system.testFailed = c.testFailed;
        m_system.devices = {{L"A", L"Speakers"}, {L"U", L""}};
        if (c.named == 2)
            m_system.devices.push_back({L"B", L"Headphones"});
        NuvDeviceSelectDlg dialog(&m_system);
        ModalDialogDriver driver;
        driver.Command(IDCANCEL);
        // A dialog that is held back also returns IDCANCEL, so the result cannot tell the cases
        // apart; SawDialog does.
        EXPECT_EQ(dialog.Run(nullptr, IDD_NUV_DEVICE_SELECT), IDCANCEL);
        EXPECT_EQ(driver.SawDialog(), c.shown);
        EXPECT_EQ(ShowDevSelect(), c.showDevSelect < 0 ? -7 : c.showDevSelect) << "nothing written";
    }
}

// Every file under a folder, its subfolders' too.
void CollectFiles(const std::wstring& folder, std::vector<std::wstring>& files)
{
    WIN32_FIND_DATAW found{};
    // Each level of the recursion owns its search handle and closes it on return. A folder that
    // cannot be searched adds nothing.
    nuv::ScopedFindFile search(::FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search)
        return;
    do
    {
        const std::wstring name = found.cFileName;
        // Both entries are directories themselves, and following them would recurse without end.
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CollectFiles(folder + L"\\" + name, files);
        else
            files.push_back(folder + L"\\" + name);
    } while (::FindNextFileW(search.Get(), &found));
}

TEST_F(DeviceSelectDialog, WithoutPreferencesNothingIsWritten)
{
    // Undoes the Configure of SetUp and does not repeat it, which is what leaves
    // GetUserPreferences() null.
    NuvAurelPreferences::ResetForTesting();
    // The per-user folder is still this test's: preferences made behind the
    // caller's back would write there.
    NuvAurelPreferences::Instance().SetLocalAppDataLookup([this](std::wstring& folder) {
        folder = m_folder.Path();
        return true;
    });
    NuvDeviceSelectDlg dialog(&m_system);
    // OK is the step that writes ShowDevSelect in the other tests, so it is the one that would
    // create a file here.
    m_driver_.Command(IDOK);
    EXPECT_EQ(Run(dialog), IDOK);
    EXPECT_TRUE(m_driver_.SawDialog());
    EXPECT_EQ(NuvAurelPreferences::Instance().GetUserPreferences(), nullptr);
    std::vector<std::wstring> files;
    CollectFiles(m_folder.Path(), files);
    EXPECT_EQ(files, std::vector<std::wstring>());
}

struct SoundCase
{
    const wchar_t* fixture; // null: the program itself
    bool loads;
};

TEST_F(DeviceSelectDialog, LoadsTheSoundFromItsModule)
{
    const SoundCase cases[] = {
        {nullptr, true},
        {L"devsel_oversized_fixture.dll", false},
        {L"devsel_soundless_fixture.dll", false},
    };
    for (const SoundCase& c : cases)
    {
        SCOPED_TRACE(c.fixture ? WideToUtf8(c.fixture) : "the program");
        HMODULE module = nullptr;
        if (c.fixture)
        {
            // Mapped as data: its resources can be read, but none of its code runs.
            module = ::LoadLibraryExW(FixturePath(c.fixture).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
            ASSERT_NE(module, nullptr);
        }
        {
            // The inner scope destroys the dialog before FreeLibrary below unloads the module it
            // was given.
            NuvDeviceSelectDlg dialog(&m_system, module);
            EXPECT_EQ(dialog.LoadTestSound(), c.loads);
            EXPECT_EQ(dialog.GetTestSound().size(), c.loads ? 44100u : 0u);
            ModalDialogDriver driver;
            BOOL enabled = TRUE;
            driver.Add([&](HWND dialogWindow) {
                enabled = ::IsWindowEnabled(::GetDlgItem(dialogWindow, IDC_NUV_DEVSEL_TEST));
            });
            driver.Command(IDCANCEL);
            // A sound that does not load costs the Test button alone; the dialog still opens and
            // can be cancelled.
            EXPECT_EQ(dialog.Run(nullptr, IDD_NUV_DEVICE_SELECT), IDCANCEL);
            EXPECT_TRUE(driver.SawDialog()) << "each module carries the template";
            EXPECT_EQ(enabled != FALSE, c.loads);
        }
        if (module)
            ::FreeLibrary(module);
    }
}
} // namespace
