#pragma once
// Helpers of the battery program's tests: scratch folders, the stand-in
// power library's state and log, the INI, a recording notification area and
// a main dialog built the way the application builds it.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KitTestSupport.h"
#include "NuvScratchFolder.h"
#include "SystemTray.h"
#include "VoltmindDlg.h"

namespace voltmind_test
{
using nuv::testing::FileExists;
using nuv::testing::ScratchFolder;

std::string ReadFileText(const std::wstring& path);
bool WriteFileText(const std::wstring& path, const std::string& text);

// The stand-in library's state file and log for this process.
class AmperoSim
{
public:
    explicit AmperoSim(const ScratchFolder& folder);
    ~AmperoSim();
    void SetState(const std::string& mode, const std::string& fault = "none", int fullAnswer = 1);
    std::string Mode() const;
    int Resets() const;
    // The command bytes of every call, in order.
    std::vector<int> Commands() const;
    bool HasViolation() const;
    std::string LogText() const { return ReadFileText(m_log); }
    void ClearLog();

private:
    std::string StateValue(const std::string& key) const;
    std::wstring m_state;
    std::wstring m_log;
};

// Records what the tray tells the shell; each answer can be set.
class RecordingShell : public ITrayShell
{
public:
    struct Call
    {
        DWORD message;
        NOTIFYICONDATAW record;
        // The icon's pixels when the call was made: the tray releases an
        // icon once it has a new one.
        std::vector<DWORD> icon;
    };
    BOOL Notify(DWORD message, NOTIFYICONDATAW* record) override;
    int Count(DWORD message) const;
    std::vector<Call> calls;
    BOOL addResult = TRUE;
    BOOL modifyResult = TRUE;
    BOOL deleteResult = TRUE;
};

// An icon's pixels (top-down BGRA), empty for no icon.
std::vector<DWORD> IconPixels(HICON icon);
// Whether the icon shows the pixels of that 16 x 16 icon resource.
bool IconMatchesResource(HICON icon, UINT id);
bool IconMatchesResource(const std::vector<DWORD>& pixels, UINT id);
// Whether the bitmap holds the pixels of that PNG resource.
bool ImageMatchesResource(Gdiplus::Bitmap* image, UINT png);

// Top-level windows of this thread with that title, hidden ones included.
std::vector<HWND> ThreadWindowsTitled(const std::wstring& title);
std::wstring WindowText(HWND window);
std::wstring ItemText(HWND dialog, UINT id);

// A main dialog over the stand-in library and a scratch INI folder, made
// the application's main window (so popups are owned by it and keys are
// routed through it) and built as InitInstance builds it.
class VoltmindTest : public ::testing::Test
{
protected:
    VoltmindTest();
    void SetUp() override;
    void TearDown() override;

    // The INI in the scratch folder: a "Status" value, or no key at all.
    void WriteIni(const std::optional<std::string>& status);
    std::wstring IniPath() const { return m_folder.File(L"Voltmind.ini"); }
    std::string IniText() const { return ReadFileText(IniPath()); }
    // The status as a fresh profile read gives it; -1 when missing.
    int IniStatus() const;

    bool Build(std::optional<std::wstring> iniFolder = std::nullopt);
    CVoltmindDlg& Dialog() { return *m_dialog; }
    void Pump(DWORD milliseconds = 30) { nuv::kit::test::PumpFor(milliseconds); }
    // Posts a message to the dialog and lets the loop run it.
    void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void Click(UINT id);
    // The tray's left click that shows the dialog.
    void ShowFromTray();
    bool PopupVisible(CDDialog* popup) const;

    ScratchFolder m_folder;
    AmperoSim m_sim;
    RecordingShell m_shell;
    CWinApp m_app;
    std::unique_ptr<CVoltmindDlg> m_dialog;
};
} // namespace voltmind_test
