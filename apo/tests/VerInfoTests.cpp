/*
 * Loads fixture files from the test program's own directory into CVerInfo and asks both its
 * readers, the text one and the numeric one. One fixture has differing product and file versions;
 * the other names must make both readers fail.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "CVerInfo.h"

namespace
{
// The fixtures are built beside this test program.
std::wstring Beside(const wchar_t* name)
{
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    // Without a backslash rfind gives npos, npos + 1 wraps to 0, and the bare name comes back.
    return path.substr(0, path.rfind(L'\\') + 1) + name;
}
} // namespace

TEST(VerInfo, ProductAndFileVersionsAreKeptApart)
{
    CVerInfo info;
    info.Load(Beside(L"apo_version_fixture.dll"));
    std::wstring text;
    EXPECT_TRUE(info.GetVersionText(text));
    // The product words 0x0001, 0x0002, 0xFFFF, 0x0004; the file version would read 5.6.7.8.
    EXPECT_EQ(text, L"1.2.65535.4");
    DWORD productMs = 0, productLs = 0, fileMs = 0, fileLs = 0;
    ASSERT_TRUE(info.GetFixedVersion(productMs, productLs, fileMs, fileLs));
    EXPECT_EQ(productMs, 0x00010002u);
    EXPECT_EQ(productLs, 0xFFFF0004u);
    EXPECT_EQ(fileMs, 0x00050006u);
    EXPECT_EQ(fileLs, 0x00070008u);
}

TEST(VerInfo, WithoutAVersionResourceBothReadersFail)
{
    for (const wchar_t* name : {L"apo_noversion_fixture.dll", L"no-such-file.dll"})
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        CVerInfo info;
        info.Load(Beside(name));
        // The second round shows that a failed read leaves nothing behind that lets a later one
        // succeed.
        for (int round = 0; round < 2; ++round)
        {
            std::wstring text = L"0.0.0.0";
            EXPECT_FALSE(info.GetVersionText(text));
            EXPECT_EQ(text, L"0.0.0.0");
            DWORD values[4] = {1, 2, 3, 4};
            EXPECT_FALSE(info.GetFixedVersion(values[0], values[1], values[2], values[3]));
            EXPECT_EQ(values[3], 4u);
        }
    }
}
