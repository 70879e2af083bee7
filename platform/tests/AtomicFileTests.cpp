#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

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

// Callers that rewrite a file from what they read start fresh only on the
// first two codes: the read must tell them apart from a file it was kept out of.
TEST(AtomicFile, ReadTellsAMissingFileFromOneItWasKeptOutOf)
{
    ScratchFolder folder(L"platform-read");
    const std::wstring path = folder.File(L"user.xml");
    ASSERT_TRUE(nuv::WriteFileAtomically(path, std::string("saved")));
    const struct
    {
        const char* what;
        std::wstring path;
        bool held;
        bool refused;
        DWORD error;
    } cases[] = {
        {"missing file", folder.File(L"absent.xml"), false, false, ERROR_FILE_NOT_FOUND},
        {"missing folder", folder.File(L"absent\\user.xml"), false, false, ERROR_PATH_NOT_FOUND},
        {"held open without sharing", path, true, false, ERROR_SHARING_VIOLATION},
        {"refused", path, false, true, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases)
    {
        nuv::ScopedFile held;
        if (c.held)
            held = nuv::testing::HoldWithoutSharing(c.path);
        ASSERT_EQ(static_cast<bool>(held), c.held) << c.what;
        std::optional<nuv::testing::RefusedRead> refused;
        if (c.refused)
            refused.emplace(c.path);
        std::string bytes = "stale";
        DWORD error = 0;
        EXPECT_FALSE(nuv::ReadWholeFile(c.path, bytes, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(bytes, "") << c.what;
    }
    std::string bytes;
    ASSERT_TRUE(nuv::ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "saved");
}

namespace
{
// What the folder of the target holds while the write is about to move the
// temporary over it.
std::wstring* g_watchedFolder = nullptr;
std::vector<std::wstring>* g_entriesBeforeMove = nullptr;

bool RecordEntriesBeforeMove(nuv::AtomicWriteStep step)
{
    if (step == nuv::AtomicWriteStep::Move)
        *g_entriesBeforeMove = nuv::testing::FolderEntries(*g_watchedFolder);
    return false;
}

bool IsTemporaryName(const std::wstring& name)
{
    if (name.size() != 12 || name.compare(0, 4, L"~nuv") != 0)
        return false;
    for (size_t i = 4; i < name.size(); ++i)
    {
        if (!std::iswxdigit(name[i]))
            return false;
    }
    return true;
}
} // namespace

TEST(AtomicFile, TheTemporaryHasAShortNameOfItsOwnBesideTheTarget)
{
    ScratchFolder folder(L"platform-temp");
    ASSERT_TRUE(folder.IsReady());
    std::wstring watched = folder.Path();
    std::vector<std::wstring> entries;
    g_watchedFolder = &watched;
    g_entriesBeforeMove = &entries;
    // The longest name a folder entry may have: a temporary named after the
    // target would not fit, and the save would fail however short the folder.
    const std::wstring longName = std::wstring(251, L'n') + L".xml";
    for (const std::wstring& name : {std::wstring(L"a.xml"), longName})
    {
        SCOPED_TRACE(name.size());
        const std::wstring path = folder.File(name);
        nuv::SetAtomicWriteFaultHookForTesting(&RecordEntriesBeforeMove);
        const bool written = nuv::WriteFileAtomically(path, std::string("saved"));
        nuv::SetAtomicWriteFaultHookForTesting(nullptr);
        ASSERT_TRUE(written);
        std::string bytes;
        ASSERT_TRUE(nuv::ReadWholeFile(path, bytes));
        EXPECT_EQ(bytes, "saved");
        EXPECT_EQ(nuv::AtomicWriteTemporaryPathLength(path), folder.Path().size() + 1 + 12);

        const auto temporary = std::find_if(entries.begin(), entries.end(), IsTemporaryName);
        ASSERT_NE(temporary, entries.end());
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(), IsTemporaryName), 1);
        EXPECT_FALSE(nuv::testing::FileExists(folder.File(*temporary)));
        ASSERT_TRUE(::DeleteFileW(path.c_str()));
    }
    EXPECT_TRUE(folder.Entries().empty());
    g_watchedFolder = nullptr;
    g_entriesBeforeMove = nullptr;

    // A bare name's temporary lies in the current folder, a drive-relative
    // one's in that drive's current folder.
    EXPECT_EQ(nuv::AtomicWriteTemporaryPathLength(L"x.xml"), 12u);
    EXPECT_EQ(nuv::AtomicWriteTemporaryPathLength(L"C:x.xml"), 14u);
}

// The posture of an elevated start over a user's profile: a file of one name
// is read, either name of a file with two is refused as unreadable, and
// nothing is written. (Wine makes no link from CreateSymbolicLinkW: the
// windowless end-to-end script lays Unix links with ln -s.)
TEST(AtomicFile, UserFilesReadOnlyReadsFilesOfOneNameOnlyAndWritesNothing)
{
    ScratchFolder folder(L"platform-readonly");
    ASSERT_TRUE(folder.IsReady());
    const std::wstring profile = folder.Make(L"profile");
    const std::wstring outside = folder.Make(L"outside");
    const std::wstring plain = profile + L"\\plain.ini";
    const std::wstring secret = outside + L"\\secret.txt";
    ASSERT_TRUE(nuv::WriteFileAtomically(plain, std::string("plain")));
    ASSERT_TRUE(nuv::WriteFileAtomically(secret, std::string("secret")));
    const std::wstring second = profile + L"\\second.ini";
    ASSERT_TRUE(::CreateHardLinkW(second.c_str(), secret.c_str(), nullptr));

    nuv::SetUserFilesReadOnly(true, profile);
    std::string bytes;
    EXPECT_TRUE(nuv::ReadWholeFile(plain, bytes));
    EXPECT_EQ(bytes, "plain");
    for (const std::wstring& refused : {second, secret})
    {
        SCOPED_TRACE(testing::PrintToString(refused));
        DWORD error = 0;
        EXPECT_FALSE(nuv::ReadWholeFile(refused, bytes, &error));
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_CANT_ACCESS_FILE));
        EXPECT_TRUE(bytes.empty());
    }
    DWORD error = 0;
    EXPECT_FALSE(nuv::WriteFileAtomically(plain, std::string("changed"), &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_WRITE_PROTECT));
    EXPECT_FALSE(nuv::WriteFileAtomically(folder.File(L"new.ini"), std::string("new")));
    nuv::SetUserFilesReadOnly(false);

    EXPECT_TRUE(nuv::ReadWholeFile(plain, bytes));
    EXPECT_EQ(bytes, "plain");
    EXPECT_TRUE(nuv::ReadWholeFile(second, bytes));
    EXPECT_EQ(bytes, "secret");
    EXPECT_FALSE(nuv::testing::FileExists(folder.File(L"new.ini")));
}
