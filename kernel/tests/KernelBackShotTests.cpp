// kernelback's dialog shot under a real display: the device selection dialog
// taken from the screen, as a person would see it.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "NuvAtomicFile.h"
#include "NuvDeviceSelectIds.h"
#include "NuvGdiplus.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"

namespace
{
std::wstring Wide(const char* text)
{
    const std::string narrow = text;
    return std::wstring(narrow.begin(), narrow.end()); // build paths are ASCII
}

// Runs kernelback with its output in a file; its exit status, or -1 when it
// did not end in time (a shot takes seconds; the bound is for a loaded machine).
int RunKernelBack(const std::vector<std::wstring>& arguments, const std::wstring& output)
{
    std::wstring line = L"\"" + Wide(NUV_KERNELBACK_EXE) + L"\"";
    for (const std::wstring& argument : arguments)
        line += L" \"" + argument + L"\"";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    nuv::ScopedFile out(::CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.IsValid())
        return -2;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out.Get();
    startup.hStdError = out.Get();
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return -2;
    const nuv::ScopedHandle child(process.hProcess);
    const nuv::ScopedHandle thread(process.hThread);
    if (::WaitForSingleObject(child.Get(), 180000) != WAIT_OBJECT_0)
    {
        ::TerminateProcess(child.Get(), 99);
        return -1;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(child.Get(), &code);
    return static_cast<int>(code);
}

// Without a window manager (Xvfb), Wine leaves a captioned window's frame to
// the manager that is not there, and the screen shows no caption; drawn by
// Wine itself, the screen shows the whole dialog as Windows does. Only for
// kernelback, read by Wine when the program starts.
bool LetWineDrawKernelBackFrames()
{
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\kernelback.exe\\X11 Driver", 0, nullptr, 0,
                          KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const nuv::ScopedRegKey scoped(key);
    const wchar_t value[] = L"N";
    return ::RegSetValueExW(key, L"Decorated", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value) ==
           ERROR_SUCCESS;
}

INT_PTR CALLBACK QuietDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// The window size of template 135 on this display, made here from the same
// resources and never shown.
SIZE DialogSize()
{
    SIZE size{};
    const HWND dialog = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_NUV_DEVICE_SELECT),
                                             nullptr, &QuietDialogProc, 0);
    RECT area{};
    if (dialog && ::GetWindowRect(dialog, &area))
        size = {area.right - area.left, area.bottom - area.top};
    if (dialog)
        ::DestroyWindow(dialog);
    return size;
}

bool IsOneColour(Gdiplus::Bitmap& bitmap)
{
    const Gdiplus::Rect all(0, 0, static_cast<INT>(bitmap.GetWidth()), static_cast<INT>(bitmap.GetHeight()));
    Gdiplus::BitmapData data{};
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return true;
    const auto* first = static_cast<const uint32_t*>(data.Scan0);
    bool uniform = true;
    for (UINT y = 0; y < data.Height && uniform; ++y)
    {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) + y * data.Stride);
        for (UINT x = 0; x < data.Width && uniform; ++x)
            uniform = row[x] == *first;
    }
    bitmap.UnlockBits(&data);
    return uniform;
}

// The share of the caption band's pixels in a caption colour: near 0 when
// the screen shows no caption.
double CaptionShare(Gdiplus::Bitmap& bitmap)
{
    std::vector<Gdiplus::ARGB> colours;
    for (int index : {COLOR_ACTIVECAPTION, COLOR_GRADIENTACTIVECAPTION, COLOR_INACTIVECAPTION,
                      COLOR_GRADIENTINACTIVECAPTION})
    {
        const COLORREF colour = ::GetSysColor(index);
        colours.push_back(Gdiplus::Color::MakeARGB(255, GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    }
    const int frame = ::GetSystemMetrics(SM_CYFIXEDFRAME);
    const int caption = ::GetSystemMetrics(SM_CYCAPTION);
    int total = 0;
    int inCaptionColour = 0;
    for (int y = frame + 2; y < frame + caption - 2; ++y)
    {
        for (UINT x = 0; x < bitmap.GetWidth(); ++x)
        {
            Gdiplus::Color pixel;
            bitmap.GetPixel(static_cast<INT>(x), y, &pixel);
            ++total;
            inCaptionColour += std::find(colours.begin(), colours.end(), pixel.GetValue()) != colours.end() ? 1 : 0;
        }
    }
    return total ? static_cast<double>(inCaptionColour) / total : 0.0;
}

TEST(KernelBackDialogShot, IsTheDialogOfItsSizeFromTheScreen)
{
    const nuv::ScopedGdiplus gdiplus;
    ASSERT_TRUE(gdiplus.IsStarted());
    nuv::testing::ScratchFolder folder(L"kernelback-shot");
    ASSERT_TRUE(folder.IsReady());
    ASSERT_TRUE(LetWineDrawKernelBackFrames());
    const std::wstring shot = folder.File(L"dialog.png");
    const std::wstring output = folder.File(L"output.txt");

    const int status = RunKernelBack({L"dialog", L"--skin", Wide(NUV_SKINS_DIR) + L"/AurelSound.zip", L"--do",
                                      L"shot:" + shot, L"--do", L"cancel"},
                                     output);
    std::string text;
    ASSERT_TRUE(nuv::ReadWholeFile(output, text));
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("\nresult 2\n"), std::string::npos) << text;

    Gdiplus::Bitmap picture(shot.c_str());
    ASSERT_EQ(picture.GetLastStatus(), Gdiplus::Ok) << "no PNG was written\n" << text;
    const SIZE expected = DialogSize();
    ASSERT_GT(expected.cx, 0);
    EXPECT_EQ(static_cast<LONG>(picture.GetWidth()), expected.cx);
    EXPECT_EQ(static_cast<LONG>(picture.GetHeight()), expected.cy);
    EXPECT_FALSE(IsOneColour(picture));
    EXPECT_GT(CaptionShare(picture), 0.5) << "the screen shows no caption";
}
} // namespace
