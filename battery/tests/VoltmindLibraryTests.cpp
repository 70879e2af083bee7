// The binding of the power library and its four commands, over the stand-in
// Ampero.dll beside this program: the real LoadLibraryExW, GetProcAddress
// and cdecl call.
#include <gtest/gtest.h>

#include <vector>

#include "KitTestSupport.h"
#include "SystemController.h"
#include "VoltmindTestSupport.h"

using namespace nuv::voltmind;
using voltmind_test::AmperoSim;
using voltmind_test::ScratchFolder;

namespace
{
// One request to the loader. Name and flags are kept together because a name without a path is
// acceptable only with search flags.
struct LoadCall
{
    std::wstring name;
    DWORD flags;
};

// What the loader was asked, and how a system without the search-path
// update answers: the flags are refused with ERROR_INVALID_PARAMETER.
std::vector<LoadCall> g_loads;
bool g_refuseSearchFlags = false;
// When set, it replaces the name passed to Windows, while g_loads still records the name that was
// asked for.
const wchar_t* g_redirect = nullptr;

// Records first and decides afterwards, so a refused attempt counts as well. Only the two search
// flags are refused. A full path with LOAD_WITH_ALTERED_SEARCH_PATH goes through to the real
// loader, as it would on such a system.
HMODULE WINAPI RecordingLoad(LPCWSTR name, HANDLE reserved, DWORD flags)
{
    g_loads.push_back({name, flags});
    if (g_refuseSearchFlags && (flags & (LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32)))
    {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return ::LoadLibraryExW(g_redirect ? g_redirect : name, reserved, flags);
}

// Never loads anything. With g_refuseSearchFlags set, the first attempt fails as a refusal and the
// full paths fail as not found, which leads the binding through its whole sequence.
HMODULE WINAPI NothingThere(LPCWSTR name, HANDLE, DWORD flags)
{
    g_loads.push_back({name, flags});
    ::SetLastError(g_refuseSearchFlags && (flags & LOAD_LIBRARY_SEARCH_SYSTEM32) ? ERROR_INVALID_PARAMETER
                                                                                   : ERROR_MOD_NOT_FOUND);
    return nullptr;
}

class Loader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These are globals shared by all tests of this program, so a redirect or refusal left set
        // would change the next test.
        g_loads.clear();
        g_refuseSearchFlags = false;
        g_redirect = nullptr;
    }
};

// For tests of the commands over the real binding, which is made once and stays for the process.
// m_folder must be declared before m_sim, because members are built in that order and m_sim uses
// the folder from its construction to its end.
class Library : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(SystemController::BindLibrary()); }
    ScratchFolder m_folder{L"library"};
    AmperoSim m_sim{m_folder};
};
} // namespace

TEST_F(Loader, SearchesOnlyTheProgramsFolderAndSystem32)
{
    AmperoBinding binding;
    ASSERT_EQ(LoadAmperoLibrary(binding, RecordingLoad), AmperoLoadResult::Bound);
    ASSERT_EQ(g_loads.size(), 1u);
    EXPECT_EQ(g_loads[0].name, L"Ampero.dll");
    EXPECT_EQ(g_loads[0].flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
    EXPECT_NE(binding.entry, nullptr);
}

TEST_F(Loader, RefusedSearchFlagsFallBackToFullPathsNeverTheBareName)
{
    g_refuseSearchFlags = true;
    AmperoBinding binding;
    ASSERT_EQ(LoadAmperoLibrary(binding, RecordingLoad), AmperoLoadResult::Bound);
    // The refused attempt and then the program's folder, where the library is found, so System32
    // is not tried.
    ASSERT_EQ(g_loads.size(), 2u);
    EXPECT_EQ(g_loads[1].name, ProgramFolder() + L"\\Ampero.dll");
    EXPECT_EQ(g_loads[1].flags, static_cast<DWORD>(LOAD_WITH_ALTERED_SEARCH_PATH));

    g_loads.clear();
    EXPECT_EQ(LoadAmperoLibrary(binding, NothingThere), AmperoLoadResult::NotFound);
    ASSERT_EQ(g_loads.size(), 3u) << "the flags, then the program's folder, then System32";
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(g_loads[2].name, std::wstring(system) + L"\\Ampero.dll");
    // Each request needs a path or flags. With neither, Windows would use its default search
    // order, which also covers the current folder and PATH.
    for (const LoadCall& call : g_loads)
        EXPECT_TRUE(call.name.find(L'\\') != std::wstring::npos || call.flags != 0) << "bare name without flags";
}

TEST_F(Loader, AMissingLibraryIsNotLookedForAnywhereElse)
{
    AmperoBinding binding;
    EXPECT_EQ(LoadAmperoLibrary(binding, NothingThere), AmperoLoadResult::NotFound);
    EXPECT_EQ(g_loads.size(), 1u) << "only a refusal of the flags leads to the full paths";
    EXPECT_FALSE(binding.module);
    EXPECT_EQ(binding.entry, nullptr);
}

TEST_F(Loader, ALibraryWithoutTheEntryIsFreedAgain)
{
    // Loads a real library that lacks the expected export, so the load succeeds and the lookup of
    // the entry fails.
    g_redirect = NUV_AMPERO_NOEXPORT_DLL;
    AmperoBinding binding;
    EXPECT_EQ(LoadAmperoLibrary(binding, RecordingLoad), AmperoLoadResult::NoEntry);
    EXPECT_FALSE(binding.module);
    EXPECT_EQ(binding.entry, nullptr);
    // GetModuleHandleW adds no reference, so null shows that the reference taken by the load was
    // given back.
    EXPECT_EQ(::GetModuleHandleW(NUV_AMPERO_NOEXPORT_DLL), nullptr);
}

TEST_F(Library, EachCommandHasItsByteAndTheCallShape)
{
    ASSERT_EQ(SystemController::Evaluate(AmperoSetSmartMode), 0);
    EXPECT_EQ(m_sim.Mode(), "smart");
    // The argument is the mode to keep when no answer comes. It is the opposite of the expected
    // result here and below, so the result can only come from the library's answer.
    EXPECT_TRUE(QueryIsSmartMode(false));
    ASSERT_EQ(SystemController::Evaluate(AmperoSetFullMode), 0);
    EXPECT_EQ(m_sim.Mode(), "full");
    EXPECT_FALSE(QueryIsSmartMode(true));
    ASSERT_EQ(SystemController::Evaluate(AmperoResetLearning), 0);
    EXPECT_EQ(m_sim.Resets(), 1);
    // Set Smart, query, set Full, query, reset: one command byte for each call, in the order made.
    EXPECT_EQ(m_sim.Commands(), (std::vector<int>{0x92, 0x90, 0x91, 0x90, 0x93}));
    EXPECT_FALSE(m_sim.HasViolation()) << m_sim.LogText();
}

TEST_F(Library, TheAnswerByteDecidesTheMode)
{
    const struct
    {
        const char* mode;
        const char* fault;
        int fullAnswer;
        bool before;
        bool smart;
    } cases[] = {
        {"smart", "none", 1, false, true},
        {"full", "none", 1, true, false},
        {"full", "none", 7, true, false},     // any answer but 0 is Full
        {"smart", "noanswer", 1, false, false}, // no answer: no change
        {"full", "noanswer", 1, true, true},
        {"smart", "fail", 1, true, true},
    };
    for (const auto& c : cases)
    {
        // One call sets mode, fault and answer together, so nothing carries over from the case
        // before.
        m_sim.SetState(c.mode, c.fault, c.fullAnswer);
        EXPECT_EQ(QueryIsSmartMode(c.before), c.smart) << c.mode << " " << c.fault << " " << c.fullAnswer;
    }
    EXPECT_FALSE(m_sim.HasViolation()) << m_sim.LogText();
}

TEST_F(Library, BindingHappensOncePerProcess)
{
    nuv::kit::test::TraceRecorder traces;
    EXPECT_NE(::GetModuleHandleW(L"Ampero"), nullptr);
    // The library is already loaded at this point, so a second call has to recognise its own
    // module, return true and trace nothing.
    EXPECT_TRUE(SystemController::BindLibrary()) << "a bound library is not taken for a foreign one";
    EXPECT_TRUE(SystemController::IsBound());
    EXPECT_TRUE(traces.Lines().empty());
}
