/*
 * Drives IsFirstRunSinceInstall and GetInstallDate with registry values that the tests write
 * themselves. The fixture points HKEY_CURRENT_USER at a scratch key, a test writes the installer's
 * InstallDate and perhaps an earlier LastRunTime, and a fixed "now" is passed in. The checks then
 * look at both the answer and the time left in LastRunTime, because asking the question also
 * records the run. SetUp and TearDown delete the same three trees, so a test starts with neither a
 * product nor a stored run.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ApoRegistryFixture.h"
#include "NuvFirstRun.h"

namespace
{
// The product code squashed the way Windows Installer names its keys.
constexpr wchar_t kSquashed[] = L"9F984EAC20BE8A84FB6EA268763B9B82";
// ProductName goes here, while InstallDate goes under the UserData key of S-1-5-18, the local
// system account; Installed fills both.
const std::wstring kProductKey = std::wstring(L"Software\\Classes\\Installer\\Products\\") + kSquashed;
const std::wstring kInstallProperties =
    std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\") +
    kSquashed + L"\\InstallProperties";
const std::wstring kUserKey = L"Software\\Nuv Labs\\Nuv Zyra HD";

SYSTEMTIME Utc(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0)
{
    // Day of week, seconds and milliseconds stay zero. StoredIs compares the whole structure, so
    // those zeros are expected back from the registry too.
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    return time;
}

// HKEY_CURRENT_USER redirected into a key of the (already redirected)
// HKEY_LOCAL_MACHINE, so the user's own "LastRunTime" is never touched.
// These tests use no Core Audio, which must never see a redirected HKCU.
class FirstRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Tests\\first-run");
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes");
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer");
        // Created through HKEY_LOCAL_MACHINE before the override, which needs an open handle to
        // redirect to.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Tests\\first-run", 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, m_user.Receive(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegOverridePredefKey(HKEY_CURRENT_USER, m_user.Get()), ERROR_SUCCESS);
    }
    void TearDown() override
    {
        ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        // Closed only once the override no longer points at it, and before the tree that holds the
        // key is deleted.
        m_user.Reset();
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Tests\\first-run");
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes");
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer");
    }

    static void Installed(const wchar_t* date)
    {
        // 16 bytes are the seven characters of the name plus the terminator, at two bytes each.
        ASSERT_TRUE(apotest::Write(kProductKey, L"ProductName", REG_SZ, L"Zyra HD", 16));
        ASSERT_TRUE(apotest::Write(kInstallProperties, L"InstallDate", REG_SZ, date,
                                   static_cast<DWORD>((std::wcslen(date) + 1) * sizeof(wchar_t))));
    }
    static void Store(DWORD type, const void* data, DWORD size)
    {
        // The redirected user hive starts empty, so this call must also create the path of
        // kUserKey. A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kUserKey.c_str(), L"LastRunTime", type, data, size),
                  ERROR_SUCCESS);
    }
    static void StoreRun(const SYSTEMTIME& time) { Store(REG_BINARY, &time, sizeof time); }
    // The stored last run: REG_BINARY of 16 bytes, or REG_NONE.
    static apotest::Stored Stored()
    {
        apotest::Stored stored;
        DWORD size = 0;
        // The first call asks only for type and size, the second fetches the bytes. A missing
        // value returns the default Stored. RRF_RT_ANY lets a value of the wrong type through, so
        // that StoredIs can reject it by its type.
        if (::RegGetValueW(HKEY_CURRENT_USER, kUserKey.c_str(), L"LastRunTime", RRF_RT_ANY, &stored.type, nullptr,
                           &size) != ERROR_SUCCESS)
            return {};
        stored.bytes.resize(size);
        ::RegGetValueW(HKEY_CURRENT_USER, kUserKey.c_str(), L"LastRunTime", RRF_RT_ANY, &stored.type,
                       stored.bytes.data(), &size);
        return stored;
    }
    static bool StoredIs(const SYSTEMTIME& time)
    {
        const apotest::Stored stored = Stored();
        return stored.type == REG_BINARY && stored.bytes.size() == sizeof time &&
               std::memcmp(stored.bytes.data(), &time, sizeof time) == 0;
    }

    nuv::ScopedRegKey m_user;
    const SYSTEMTIME m_now = Utc(2024, 3, 5, 8, 30);
};
} // namespace

TEST_F(FirstRun, WithoutALastRunItIsTheFirst)
{
    Installed(L"20240302");
    // No LastRunTime exists yet, so the install date does not have to be compared with anything;
    // the call still stores m_now.
    EXPECT_TRUE(IsFirstRunSinceInstall(m_now));
    EXPECT_TRUE(StoredIs(m_now));
}

TEST_F(FirstRun, AnInstallAfterTheLastRunIsSeenOnce)
{
    Installed(L"20240302");
    // 1 March 22:15 lies before the install day, 2 March, so the first call answers true and
    // stores 5 March 08:30. The second call compares with that newer time and answers false.
    StoreRun(Utc(2024, 3, 1, 22, 15));
    EXPECT_TRUE(IsFirstRunSinceInstall(m_now));
    EXPECT_TRUE(StoredIs(m_now));
    EXPECT_FALSE(IsFirstRunSinceInstall(Utc(2024, 3, 5, 9, 0)));
}

TEST_F(FirstRun, TheInstallDateCountsFromMidnight)
{
    Installed(L"20240302");
    // The install date has no time of day, so it counts as 2 March 00:00. A run at 09:00 that day
    // is already later, and no first run is reported.
    StoreRun(Utc(2024, 3, 2, 9, 0));
    EXPECT_FALSE(IsFirstRunSinceInstall(m_now));
}

TEST_F(FirstRun, AStoredRunOfAnotherTypeCountsAsNone)
{
    Installed(L"20240302");
    // The number looks like a date before the install, but only the REG_BINARY form is read as a
    // run. The value is then replaced by m_now in the right type.
    const DWORD dword = 20240301;
    Store(REG_DWORD, &dword, sizeof dword);
    EXPECT_TRUE(IsFirstRunSinceInstall(m_now));
    EXPECT_TRUE(StoredIs(m_now));
}

TEST_F(FirstRun, AStoredRunThatIsNoDateIsNoFirstRun)
{
    Installed(L"20240302");
    // Type and size are right, but month 0 and day 0 make no date. Unlike a missing run this
    // answers false, yet the unusable value is still replaced by m_now.
    const BYTE zeros[16] = {};
    Store(REG_BINARY, zeros, sizeof zeros);
    EXPECT_FALSE(IsFirstRunSinceInstall(m_now));
    EXPECT_TRUE(StoredIs(m_now));
}

TEST_F(FirstRun, AnUnknownProductIsNoFirstRunOnceARunIsStored)
{
    // Installed is not called here. The missing install date comes back as valid with the value
    // 0.0, which is no later than the stored run, so the answer is false. Malformed date texts, in
    // contrast, come back as invalid in the table below.
    StoreRun(Utc(2024, 3, 1));
    EXPECT_FALSE(IsFirstRunSinceInstall(m_now));
    const NuvOleDate date = GetInstallDate();
    EXPECT_TRUE(date.valid);
    EXPECT_EQ(date.value, 0.0);
}

TEST_F(FirstRun, InstallDatesAreReadAsYearMonthDay)
{
    const struct
    {
        const wchar_t* text;
        bool valid;
        // Read only for valid rows; the zeros in the others are fillers.
        WORD year, month, day;
    } cases[] = {
        {L"20240302", true, 2024, 3, 2},
        {L"19991231", true, 1999, 12, 31},
        {L"20240230", false, 0, 0, 0},
        {L"2024", false, 0, 0, 0},
        {L"garbage!", false, 0, 0, 0},
    };
    // Each round overwrites the InstallDate of the one before. "20240230" has the right form but
    // names a day that does not exist, so the calendar is checked as well as the digits.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        Installed(c.text);
        const NuvOleDate date = GetInstallDate();
        ASSERT_EQ(date.valid, c.valid);
        if (!c.valid)
            continue;
        NuvOleDate expected;
        ASSERT_TRUE(SystemTimeToDate(Utc(c.year, c.month, c.day), expected));
        EXPECT_EQ(date.value, expected.value);
    }
}
