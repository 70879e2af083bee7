// Cases that must be reported as failed: each one ends the program in a way
// that a test rig trusting the exit status alone would count as passed.
// CTest inverts their result (WILL_FAIL), so the rig itself fails when one of
// them passes.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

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
