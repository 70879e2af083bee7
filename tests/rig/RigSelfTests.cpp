// Cases that must be reported as failed: each one ends the program in a way
// that a test rig trusting the exit status alone would count as passed, or
// does not let the case end, which a rig waiting for that end would only see
// as CTest's time-out.
// CTest inverts their result (WILL_FAIL), so the rig itself fails when one of
// them passes.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

TEST(RigSelfTest, EndsCleanlyBeforeGoogleTestReports)
{
    // As a program's start-up code might: status 0, no result line.
    ::ExitProcess(0);
}

TEST(RigSelfTest, PassesThenEndsWithAnError)
{
    // The result line says passed; the status says otherwise.
    std::atexit([] { ::_exit(3); });
    SUCCEED();
}

TEST(RigSelfTest, PassesThenDoesNotEnd)
{
    // As a worker thread that the program's end waits for might.
    std::atexit([] { ::Sleep(INFINITE); });
    SUCCEED();
}

// The process the next case leaves behind.
TEST(RigSelfTest, DISABLED_OutlivesItsStarter)
{
    ::Sleep(30 * 1000);
}

TEST(RigSelfTest, PassesWhileAProcessItStartedStillHoldsItsOutput)
{
    // Detached, without a console or standard handles: under Wine it still
    // holds the Unix stderr it inherited.
    wchar_t program[MAX_PATH] = {};
    ASSERT_NE(::GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
    std::wstring line = std::wstring(L"\"") + program +
                        L"\" --gtest_also_run_disabled_tests --gtest_filter=RigSelfTest.DISABLED_OutlivesItsStarter";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(::CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                                 &startup, &process));
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}
