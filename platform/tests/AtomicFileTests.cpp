#include <gtest/gtest.h>

#include "NuvAtomicFile.h"
#include "NuvScratchFolder.h"

using nuv::testing::ScratchFolder;

TEST(AtomicFile, ReplacesTheFileAndLeavesNoTemporary)
{
    ScratchFolder folder(L"platform-replace");
    ASSERT_TRUE(folder.IsReady());
    const std::wstring path = folder.File(L"prefs \u00e9.ini");
    ASSERT_TRUE(nuv::WriteFileAtomically(path, std::string("first")));
    ASSERT_TRUE(nuv::WriteFileAtomically(path, std::string("second, longer")));
    std::string bytes;
    ASSERT_TRUE(nuv::ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "second, longer");
    ASSERT_TRUE(nuv::WriteFileAtomically(path, std::string()));
    ASSERT_TRUE(nuv::ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(folder.Entries().size(), 1u);
}

TEST(AtomicFile, FailureKeepsTheOldFile)
{
    ScratchFolder folder(L"platform-fail");
    ASSERT_TRUE(folder.IsReady());
    const std::wstring path = folder.File(L"keep.xml");
    ASSERT_TRUE(nuv::WriteFileAtomically(path, std::string("saved")));
    // A folder in the way of the target: the move must fail and keep nothing half-done.
    const std::wstring blocked = folder.Make(L"blocked");
    DWORD error = 0;
    EXPECT_FALSE(nuv::WriteFileAtomically(blocked, std::string("lost")));
    EXPECT_FALSE(nuv::WriteFileAtomically(folder.File(L"missing\\x.xml"), std::string("x"), &error));
    EXPECT_NE(error, 0u);
    std::string bytes;
    ASSERT_TRUE(nuv::ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "saved");
    EXPECT_EQ(folder.Entries().size(), 2u);
    EXPECT_FALSE(nuv::ReadWholeFile(folder.File(L"absent.xml"), bytes));
}
