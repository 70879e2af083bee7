// Every apo test runs against a hermetic HKEY_LOCAL_MACHINE of its own process.
#include "ApoChildProcess.h"

namespace
{
[[maybe_unused]] ::testing::Environment* const kHklm =
    ::testing::AddGlobalTestEnvironment(new apotest::ApoHklmEnvironment(L"apo_tests"));
} // namespace
