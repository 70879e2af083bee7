/*
 * Checks the scratch helpers against the real disk: each object has a place of its own while it
 * lives, and its end takes that place away with what was put in it. The paths are copied out
 * inside an inner block, because they can be looked up only after the object is gone.
 */
#include <gtest/gtest.h>

#include "NuvAtomicFile.h"
#include "NuvScratchFolder.h"

using nuv::testing::FileExists;
using nuv::testing::ScratchFile;
using nuv::testing::ScratchFolder;

TEST(ScratchFolder, TwoOfOneNameAreApartAndEachGoesWithAllItHolds)
{
    std::wstring firstPath;
    std::wstring nested;
    {
        ScratchFolder first(L"platform-scratch");
        ScratchFolder second(L"platform-scratch");
        ASSERT_TRUE(first.IsReady());
        ASSERT_TRUE(second.IsReady());
        EXPECT_NE(first.Path(), second.Path());
        EXPECT_NE(first.Path().find(std::to_wstring(::GetCurrentProcessId())), std::wstring::npos);
        EXPECT_TRUE(first.Entries().empty());

        firstPath = first.Path();
        nested = first.Make(L"a") + L"\\b";
        ASSERT_TRUE(::CreateDirectoryW(nested.c_str(), nullptr));
        ASSERT_TRUE(nuv::WriteFileAtomically(nested + L"\\deep.txt", std::string("x")));
        ASSERT_TRUE(nuv::WriteFileAtomically(first.File(L"top.txt"), std::string("y")));
        // Only what lies directly in the folder is listed: deep.txt, two levels down, is not.
        EXPECT_EQ(first.Entries(), (std::vector<std::wstring>{L"a", L"top.txt"}));
        EXPECT_TRUE(second.Entries().empty());
    }
    EXPECT_FALSE(FileExists(nested));
    EXPECT_FALSE(FileExists(firstPath));
}

TEST(ScratchFile, KeepsItsNameAndBytesUntilItGoes)
{
    std::wstring path;
    {
        ScratchFile file(L"Skin_Settings.xml", "<a/>");
        ASSERT_TRUE(file.IsReady());
        path = file.Path();
        // The backslash and the 17 characters of the name make 18, so the same cut below leaves
        // the folder's path.
        EXPECT_EQ(path.substr(path.size() - 18), L"\\Skin_Settings.xml");
        std::string bytes;
        ASSERT_TRUE(nuv::ReadWholeFile(file.c_str(), bytes));
        EXPECT_EQ(bytes, "<a/>");
    }
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(FileExists(path.substr(0, path.size() - 18)));
}
