// A system DLL comes from the system folder by the search flag, or by its
// full path where the loader refuses the flag; never by its bare name alone.
#include <gtest/gtest.h>

#include "NuvModulePath.h"
#include "NuvRecordingLoader.h"
#include "NuvScopedWin.h"
#include "NuvSystemLibrary.h"

using nuv::testing::LoaderRequest;
using nuv::testing::RecordingLoader;
using nuv::testing::SystemFolderFile;

namespace
{
bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

TEST(SystemLibrary, ComesFromTheSystemFolderWhetherOrNotTheFlagIsKnown)
{
    const struct
    {
        bool refuseSearchFlags;
        const wchar_t* name;
        bool loads;
        size_t requests; // the flag, then the full path only after a refusal
    } cases[] = {
        {false, L"dsound.dll", true, 1},
        {true, L"dsound.dll", true, 2},
        {false, L"nuv-no-such-library.dll", false, 1},
        {true, L"nuv-no-such-library.dll", false, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)) + (c.refuseSearchFlags ? " refused" : ""));
        RecordingLoader loader(c.refuseSearchFlags);
        nuv::ScopedModule module(nuv::LoadSystemLibrary(c.name));
        const DWORD error = ::GetLastError();
        EXPECT_EQ(static_cast<bool>(module), c.loads);
        if (module)
            EXPECT_TRUE(SamePath(nuv::GetModulePath(module.Get()), SystemFolderFile(c.name)))
                << testing::PrintToString(nuv::GetModulePath(module.Get()));
        else
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << "the loader's own error";

        const std::vector<LoaderRequest>& requests = loader.Requests();
        ASSERT_EQ(requests.size(), c.requests);
        EXPECT_EQ(requests[0].name, c.name);
        EXPECT_EQ(requests[0].flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32));
        if (c.requests > 1)
        {
            EXPECT_EQ(requests[1].name, SystemFolderFile(c.name));
            EXPECT_EQ(requests[1].flags, static_cast<DWORD>(LOAD_WITH_ALTERED_SEARCH_PATH));
        }
    }
}
} // namespace
