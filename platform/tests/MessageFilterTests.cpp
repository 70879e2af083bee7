// The privilege filter for one window's message: the per-window call where
// user32 has it, else the process-wide one, else none; user32 always from the
// system folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NuvMessageFilter.h"
#include "NuvScopedSeam.h"
#include "NuvSystemLibrary.h"

namespace
{
struct PlainCall
{
    UINT message;
    DWORD flag;
};
std::vector<PlainCall> g_plainCalls;
BOOL g_plainAnswer = TRUE;
} // namespace

// The test program is also the user32 of Windows Vista: it exports the
// process-wide call under user32's name, and no per-window one.
extern "C" __declspec(dllexport) BOOL WINAPI VistaChangeWindowMessageFilter(UINT message, DWORD flag) __asm__(
    "ChangeWindowMessageFilter");
extern "C" BOOL WINAPI VistaChangeWindowMessageFilter(UINT message, DWORD flag)
{
    g_plainCalls.push_back({message, flag});
    return g_plainAnswer;
}

namespace
{
enum class User32
{
    System,  // Windows 7 and later, and Wine: both calls
    Vista,   // the process-wide call only
    WithNone, // Windows XP: neither
    Missing,
};
User32 g_user32 = User32::System;
struct Request
{
    std::wstring name;
    DWORD flags;
};
std::vector<Request> g_requests;

HMODULE WINAPI LoadUser32As(LPCWSTR name, HANDLE reserved, DWORD flags)
{
    g_requests.push_back({name ? name : L"", flags});
    switch (g_user32)
    {
    case User32::System:
        return ::LoadLibraryExW(name, reserved, flags);
    case User32::Vista:
    {
        // Counted, as a load is: the caller frees it.
        HMODULE self = nullptr;
        return ::GetModuleHandleExW(0, nullptr, &self) ? self : nullptr;
    }
    case User32::WithNone:
        return ::LoadLibraryExW(L"kernel32.dll", reserved, flags);
    case User32::Missing:
        break;
    }
    ::SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

TEST(MessageFilter, ThePerWindowCallElseTheProcessWideOneElseNone)
{
    const UINT message = ::RegisterWindowMessageW(L"NuvMessageFilterTests");
    const struct
    {
        const char* what;
        User32 user32;
        BOOL plainAnswer;
        bool took;
        bool plainCalled;
    } cases[] = {
        {"both calls", User32::System, TRUE, true, false},
        {"the process-wide call only", User32::Vista, TRUE, true, true},
        {"the process-wide call refuses", User32::Vista, FALSE, false, true},
        {"neither call", User32::WithNone, TRUE, false, false},
        {"no user32", User32::Missing, TRUE, false, false},
    };
    HWND window = ::CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_user32 = c.user32;
        g_plainAnswer = c.plainAnswer;
        g_plainCalls.clear();
        g_requests.clear();
        {
            nuv::testing::ScopedSeam loader(&nuv::SetLibraryLoaderForTesting, &LoadUser32As);
            EXPECT_EQ(nuv::AllowWindowMessage(window, message), c.took);
        }
        ASSERT_EQ(g_requests.size(), 1u);
        EXPECT_EQ(g_requests[0].name, L"user32.dll");
        EXPECT_EQ(g_requests[0].flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32));
        ASSERT_EQ(g_plainCalls.size(), c.plainCalled ? 1u : 0u);
        if (c.plainCalled)
        {
            EXPECT_EQ(g_plainCalls[0].message, message);
            EXPECT_EQ(g_plainCalls[0].flag, static_cast<DWORD>(MSGFLT_ADD));
        }
    }
    ::DestroyWindow(window);
}
} // namespace
