#pragma once
// Another process for the tests over the APO back end: the test program
// started again with "--apo-child" and a task, so that writes, copied data
// and meter levels come from outside the test process, as they do from other
// programs.
//
//   write <HKCU path> <value name> <dword> [restore]   the value, then the old one back
//   copydata <dwData> <terminated|unterminated> <text> sends it to the parent test's back end window
//   meter <block name> <level 0> <level 1> <level 8> <level 9>
//   post <message> <wParam> <lParam>                   posts it to the parent test's back end window (numbers, 0x for hex)
//
// The child's exit code is its answer (for copydata, the message result).

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "NuvRegistryRedirect.h"

namespace apotest
{
// Runs the child with args until it ends; its exit code, or -1. With pump,
// this thread's messages are pumped meanwhile (a child that sends a message
// waits for this thread); without, whatever the child causes waits in the
// queue until the test pumps.
int RunChild(const std::vector<std::wstring>& args, bool pump);
// Pumps this thread's messages for ms milliseconds.
void PumpFor(DWORD ms);
// HKLM of this test process, as a path below HKEY_CURRENT_USER, for a child;
// empty unless the program runs under an ApoHklmEnvironment.
std::wstring ScratchHklmPath();

// The test program's hermetic HKEY_LOCAL_MACHINE, set up before its first
// test (and so before its first Core Audio call), whose scratch key a child
// reaches through ScratchHklmPath. One line per test program:
//
//     [[maybe_unused]] ::testing::Environment* const kHklm =
//         ::testing::AddGlobalTestEnvironment(new apotest::ApoHklmEnvironment(L"apo_tests"));
class ApoHklmEnvironment : public ::testing::Environment
{
public:
    explicit ApoHklmEnvironment(std::wstring name) : m_name(std::move(name)) {}
    void SetUp() override;
    void TearDown() override;

private:
    std::wstring m_name;
    std::optional<nuv::testing::ScopedHklmRedirect> m_redirect;
};
} // namespace apotest
