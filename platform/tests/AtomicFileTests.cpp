#include <gtest/gtest.h>

#include "NuvAtomicFile.h"
#include "NuvScopedWin.h"

namespace
{
// A folder of this test's own under %TEMP%, so parallel tests never collide.
std::wstring TestFolder(const wchar_t* name)
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"nuv-platform-" + name + L"-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

size_t CountEntries(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    nuv::ScopedFindFile find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    size_t count = 0;
    if (!find)
        return 0;
    do
    {
        if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0)
            ++count;
    } while (::FindNextFileW(find.Get(), &data));
    return count;
}
} // namespace

TEST(AtomicFile, ReplacesTheFileAndLeavesNoTemporary)
{
    const std::wstring folder = TestFolder(L"replace");
    const std::wstring path = folder + L"\\prefs \u00e9.ini";
    ASSERT_TRUE(nuv::WriteFileAtomically(path, std::string("first")));
    ASSERT_TRUE(nuv::WriteFileAtomically(path, std::string("second, longer")));
    std::string bytes;
    ASSERT_TRUE(nuv::ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "second, longer");
    ASSERT_TRUE(nuv::WriteFileAtomically(path, std::string()));
    ASSERT_TRUE(nuv::ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(CountEntries(folder), 1u);
}

TEST(AtomicFile, FailureKeepsTheOldFile)
{
    const std::wstring folder = TestFolder(L"fail");
    const std::wstring path = folder + L"\\keep.xml";
    ASSERT_TRUE(nuv::WriteFileAtomically(path, std::string("saved")));
    // A folder in the way of the target: the move must fail and keep nothing half-done.
    const std::wstring blocked = folder + L"\\blocked";
    ::CreateDirectoryW(blocked.c_str(), nullptr);
    DWORD error = 0;
    EXPECT_FALSE(nuv::WriteFileAtomically(blocked, std::string("lost")));
    EXPECT_FALSE(nuv::WriteFileAtomically(folder + L"\\missing\\x.xml", std::string("x"), &error));
    EXPECT_NE(error, 0u);
    std::string bytes;
    ASSERT_TRUE(nuv::ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "saved");
    EXPECT_EQ(CountEntries(folder), 2u);
    EXPECT_FALSE(nuv::ReadWholeFile(folder + L"\\absent.xml", bytes));
}
