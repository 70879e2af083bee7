/*
 * Decides whether the product was installed after this user's last recorded start. The last start
 * is read from the user's registry key and at once replaced by the current one; then both it and
 * the Windows Installer date go through SystemTimeToDate and are compared as day numbers. The
 * stored time is the only state, so the read has to come before the write.
 */
#include "NuvFirstRun.h"

#include <msi.h>
#include <oleauto.h>

#include <cmath>
#include <cwchar>
#include <string>

#include "NuvScopedWin.h"

namespace
{
constexpr wchar_t kZyraUserKey[] = L"Software\\Nuv Labs\\Nuv Zyra HD";
constexpr wchar_t kLastRunTime[] = L"LastRunTime";

// The decimal number in text[first, first + count), count 0 meaning to the
// end; 0 when there are no digits there.
int Number(const std::wstring& text, size_t first, size_t count)
{
    // substr throws when its start lies beyond the end, so a text shorter than expected gives 0
    // here.
    if (first >= text.size())
        return 0;
    const std::wstring part = count ? text.substr(first, count) : text.substr(first);
    return static_cast<int>(std::wcstol(part.c_str(), nullptr, 10));
}

// Automation dates before 1899-12-30 count backwards within the day; this
// maps them onto one increasing line.
double LinearDays(double date)
{
    // For example -1.25 is 06:00 on 1899-12-29: ceil gives -1, and -2 + 1.25 is -0.75, a quarter
    // of a day after that midnight at -1.
    return date >= 0.0 ? date : 2.0 * std::ceil(date) - date;
}
} // namespace

bool SystemTimeToDate(const SYSTEMTIME& time, NuvOleDate& out)
{
    out = NuvOleDate{};
    double date = 0.0;
    if (!::SystemTimeToVariantTime(const_cast<SYSTEMTIME*>(&time), &date))
        return false;
    SYSTEMTIME back{};
    if (!::VariantTimeToSystemTime(date, &back))
        return false;
    // Milliseconds are left out of the comparison because an automation date conversion drops
    // them, and a time from GetSystemTime usually carries some.
    if (back.wYear != time.wYear || back.wMonth != time.wMonth || back.wDay != time.wDay ||
        back.wHour != time.wHour || back.wMinute != time.wMinute || back.wSecond != time.wSecond)
        return false;
    out.value = date;
    out.valid = true;
    return true;
}

NuvOleDate GetInstallDate()
{
    wchar_t buffer[512] = {};
    DWORD length = 512;
    if (::MsiGetProductInfoW(kNuvZyraProductCode, INSTALLPROPERTY_INSTALLDATE, buffer, &length) != ERROR_SUCCESS)
        return NuvOleDate{0.0, true};
    const std::wstring text(buffer);
    SYSTEMTIME install{};
    // The text is year, month and day without separators: "20240315" gives 2024, 3 and 15. The
    // time fields stay zero, which makes the date midnight.
    install.wYear = static_cast<WORD>(Number(text, 0, 4));
    install.wMonth = static_cast<WORD>(Number(text, 4, 2));
    install.wDay = static_cast<WORD>(Number(text, 6, 0));
    NuvOleDate date;
    (void)SystemTimeToDate(install, date);
    return date;
}

bool IsFirstRunSinceInstall()
{
    SYSTEMTIME now{};
    ::GetSystemTime(&now);
    return IsFirstRunSinceInstall(now);
}

bool IsFirstRunSinceInstall(const SYSTEMTIME& nowUtc)
{
    SYSTEMTIME lastRun{};
    bool stored = false;
    {
        nuv::ScopedRegKey key;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, kZyraUserKey, 0, KEY_QUERY_VALUE, key.Receive()) == ERROR_SUCCESS)
        {
            DWORD type = REG_NONE;
            DWORD size = sizeof lastRun;
            stored = ::RegQueryValueExW(key.Get(), kLastRunTime, nullptr, &type, reinterpret_cast<BYTE*>(&lastRun),
                                        &size) == ERROR_SUCCESS &&
                     type == REG_BINARY;
        }
    }

    // Records this start whatever the answer will be. A failure to write is ignored: the answer
    // rests on the value read above.
    nuv::ScopedRegKey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kZyraUserKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, key.Receive(),
                          nullptr) == ERROR_SUCCESS)
        (void)::RegSetValueExW(key.Get(), kLastRunTime, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&nowUtc),
                               sizeof nowUtc);

    // With no earlier start on record the answer is true without asking Windows Installer.
    if (!stored)
        return true;
    NuvOleDate last;
    (void)SystemTimeToDate(lastRun, last);
    const NuvOleDate install = GetInstallDate();
    // An install on 2024-03-15 is 45366.0; a last start at 18:00 the day before is 45365.75, so
    // the answer is true. An unknown product has the date 0.0, which lies before any recent start
    // and gives false.
    return last.valid && install.valid && LinearDays(install.value) > LinearDays(last.value);
}
