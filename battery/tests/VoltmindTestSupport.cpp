/*
 * Gives the battery tests real files and a real dialog to work on. AmperoSim hands the power
 * library two scratch paths through environment variables: a state file, which the tests write,
 * and a log, which is parsed back into command bytes. VoltmindTest sets these up in its
 * constructor, binds the library in SetUp, and Build then creates the dialog with RecordingShell
 * in place of the notification area. Post, Click and ShowFromTray drive the dialog and pump the
 * message loop before they return, so a test can check the outcome at once.
 */
#include "VoltmindTestSupport.h"

#include <cstdio>
#include <sstream>

#include "SystemController.h"
#include "VoltmindMessages.h"
#include "resource.h"

namespace voltmind_test
{
namespace
{
BOOL CALLBACK CollectTitled(HWND window, LPARAM context);
} // namespace

std::vector<DWORD> IconPixels(HICON icon)
{
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info))
        return {};
    // GetIconInfo makes new bitmaps that the caller has to delete. Both are taken over here,
    // before any early return, even though the mask is not read.
    nuv::ScopedBitmap color(info.hbmColor);
    nuv::ScopedBitmap mask(info.hbmMask);
    BITMAP bitmap{};
    // A monochrome icon has no colour bitmap and ends here with an empty result.
    if (!color || !::GetObjectW(color.Get(), sizeof(bitmap), &bitmap))
        return {};
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(header.bmiHeader);
    header.bmiHeader.biWidth = bitmap.bmWidth;
    // A negative height asks for the rows from the top down; a positive one would deliver them
    // bottom row first.
    header.bmiHeader.biHeight = -bitmap.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    // At 32 bits a row needs no padding, so width times height DWORDs is exactly what GetDIBits
    // fills.
    std::vector<DWORD> pixels(static_cast<size_t>(bitmap.bmWidth) * bitmap.bmHeight);
    CWindowDC screen(nullptr);
    if (!::GetDIBits(screen.Get(), color.Get(), 0, static_cast<UINT>(bitmap.bmHeight), pixels.data(), &header,
                     DIB_RGB_COLORS))
        return {};
    return pixels;
}

namespace
{
BOOL CALLBACK CollectTitled(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<std::pair<std::wstring, std::vector<HWND>>*>(context);
    if (WindowText(window) == search->first)
        search->second.push_back(window);
    // TRUE keeps the enumeration going, so every match is collected and not just the first.
    return TRUE;
}
} // namespace

// A missing file reads as empty text. Commands() after ClearLog() and Resets() before the first
// state is written depend on that.
std::string ReadFileText(const std::wstring& path)
{
    std::string text;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return text;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, read);
    std::fclose(file);
    return text;
}

bool WriteFileText(const std::wstring& path, const std::string& text)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose writes out what is still buffered and can fail where fwrite did not, so its result
    // counts. It stands first in the condition so that the file is closed even after a short
    // write.
    return std::fclose(file) == 0 && written;
}

AmperoSim::AmperoSim(const ScratchFolder& folder)
    : m_state(folder.File(L"ampero.sim")), m_log(folder.File(L"ampero.log"))
{
    ::SetEnvironmentVariableW(L"AMPERO_SIM_STATE", m_state.c_str());
    ::SetEnvironmentVariableW(L"AMPERO_SIM_LOG", m_log.c_str());
    SetState("full");
}

AmperoSim::~AmperoSim()
{
    ::SetEnvironmentVariableW(L"AMPERO_SIM_STATE", nullptr);
    ::SetEnvironmentVariableW(L"AMPERO_SIM_LOG", nullptr);
}

// The whole file is rewritten, so the reset count is read first and carried over: after one reset,
// SetState("full") still writes resets=1. On the first call there is no file yet and the count is
// 0.
void AmperoSim::SetState(const std::string& mode, const std::string& fault, int fullAnswer)
{
    WriteFileText(m_state, "mode=" + mode + "\nfull_answer=" + std::to_string(fullAnswer) + "\nfault=" + fault +
                               "\nresets=" + std::to_string(Resets()) + "\n");
}

std::string AmperoSim::StateValue(const std::string& key) const
{
    std::istringstream lines(ReadFileText(m_state));
    for (std::string line; std::getline(lines, line);)
    {
        // The "=" belongs to the comparison, so a key does not match a longer one that starts
        // alike. For "mode" the line "mode=full" gives "full", the text from position 5.
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return {};
}

std::string AmperoSim::Mode() const
{
    return StateValue("mode");
}

int AmperoSim::Resets() const
{
    const std::string value = StateValue("resets");
    return value.empty() ? 0 : std::stoi(value);
}

std::vector<int> AmperoSim::Commands() const
{
    std::vector<int> commands;
    std::istringstream lines(LogText());
    for (std::string line; std::getline(lines, line);)
    {
        const size_t at = line.find("command=0x");
        // The marker "command=0x" is ten characters long, and the two after it are the hex digits:
        // "command=0x93" gives 0x93.
        if (at != std::string::npos)
            commands.push_back(std::stoi(line.substr(at + 10, 2), nullptr, 16));
    }
    return commands;
}

bool AmperoSim::HasViolation() const
{
    return LogText().find("violation") != std::string::npos;
}

void AmperoSim::ClearLog()
{
    ::DeleteFileW(m_log.c_str());
}

BOOL RecordingShell::Notify(DWORD message, NOTIFYICONDATAW* record)
{
    // Recorded before the answer is chosen, so refused calls are in the list too. The record is
    // copied, because the tray may go on changing its own.
    calls.push_back({message, *record, IconPixels(record->hIcon)});
    switch (message)
    {
    case NIM_ADD: return addResult;
    case NIM_MODIFY: return modifyResult;
    case NIM_DELETE: return deleteResult;
    default: return FALSE;
    }
}

int RecordingShell::Count(DWORD message) const
{
    int count = 0;
    for (const Call& call : calls)
        count += call.message == message ? 1 : 0;
    return count;
}

bool IconMatchesResource(HICON icon, UINT id)
{
    nuv::ScopedIcon expected(static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_CREATEDIBSECTION)));
    const std::vector<DWORD> actual = IconPixels(icon);
    // The check for empty matters: if neither icon could be read, two empty vectors would compare
    // equal.
    return !actual.empty() && actual == IconPixels(expected.Get());
}

bool IconMatchesResource(const std::vector<DWORD>& pixels, UINT id)
{
    nuv::ScopedIcon expected(static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_CREATEDIBSECTION)));
    return !pixels.empty() && pixels == IconPixels(expected.Get());
}

bool ImageMatchesResource(Gdiplus::Bitmap* image, UINT png)
{
    nuv::kit::KitBitmap expected = Function::LoadPngResource(png);
    // The sizes are compared first, since the pixel comparison runs over the expected picture's
    // whole area.
    if (!image || !expected || image->GetWidth() != expected.Width() || image->GetHeight() != expected.Height())
        return false;
    const RECT whole{0, 0, static_cast<LONG>(expected.Width()), static_cast<LONG>(expected.Height())};
    return nuv::kit::test::SamePixels(image, expected.Get(), whole);
}

std::vector<HWND> ThreadWindowsTitled(const std::wstring& title)
{
    std::pair<std::wstring, std::vector<HWND>> search{title, {}};
    ::EnumThreadWindows(::GetCurrentThreadId(), CollectTitled, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

std::wstring WindowText(HWND window)
{
    // Holds 511 characters and the terminator; a longer text comes back cut.
    wchar_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return text;
}

std::wstring ItemText(HWND dialog, UINT id)
{
    return WindowText(::GetDlgItem(dialog, static_cast<int>(id)));
}

VoltmindTest::VoltmindTest() : m_folder(L"dialog"), m_sim(m_folder)
{
}

void VoltmindTest::SetUp()
{
    // A failed bind would end the process with 0 inside the dialog's
    // creation, which a test run must never mistake for success.
    ASSERT_TRUE(SystemController::BindLibrary()) << "the stand-in Ampero.dll belongs beside the test program";
}

void VoltmindTest::TearDown()
{
    // The dialog goes first, while the shell its tray reports to still exists. Then the
    // application's pointer to it is cleared, and the last pump runs messages left over from the
    // destruction.
    m_dialog.reset();
    m_app.m_pMainWnd = nullptr;
    Pump(10);
}

void VoltmindTest::WriteIni(const std::optional<std::string>& status)
{
    std::string text = "[VoltmindMode]\r\n";
    if (status)
        text += "Status = " + *status + "\r\n";
    else
        text += "Other=1\r\n";
    ASSERT_TRUE(WriteFileText(IniPath(), text));
}

int VoltmindTest::IniStatus() const
{
    if (!FileExists(IniPath()))
        return -1;
    // The default of -1 comes back as an unsigned value, and the cast makes it -1 again, so a
    // missing key and a missing file give the same answer.
    return static_cast<int>(::GetPrivateProfileIntW(L"VoltmindMode", L"Status", -1, IniPath().c_str()));
}

bool VoltmindTest::Build(std::optional<std::wstring> iniFolder)
{
    VoltmindOptions options;
    options.iniFolder = iniFolder ? std::move(iniFolder) : std::optional<std::wstring>(m_folder.Path());
    options.trayShell = &m_shell;
    m_dialog = std::make_unique<CVoltmindDlg>(std::move(options));
    // Set before the window is built, so the dialog is already the application's main window
    // during its creation.
    m_app.m_pMainWnd = m_dialog.get();
    const bool built = m_dialog->BuildMainWindow();
    Pump(30);
    return built;
}

void VoltmindTest::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    ::PostMessageW(m_dialog->m_hWnd, message, wParam, lParam);
    Pump(50);
}

void VoltmindTest::Click(UINT id)
{
    ::SendMessageW(m_dialog->GetDlgItem(static_cast<int>(id)), BM_CLICK, 0, 0);
    // The click itself is handled before SendMessage returns; the pump is for messages it posted.
    Pump(50);
}

void VoltmindTest::ShowFromTray()
{
    // Shaped like the shell's own callback: the icon's id in wParam and the mouse message in
    // lParam.
    Post(VOLTM_TRAYNOTIFY, kVoltmindTrayIconId, WM_LBUTTONDOWN);
}

bool VoltmindTest::PopupVisible(CDDialog* popup) const
{
    // A popup that was never made, or has no window, counts as not visible, so callers need no
    // null check of their own.
    return popup && popup->m_hWnd && ::IsWindowVisible(popup->m_hWnd);
}
} // namespace voltmind_test
