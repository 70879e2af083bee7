// The tuning table reads and writes HKEY_LOCAL_MACHINE (status values, the
// device preset key, endpoint settings keys, the endpoints' own keys): every
// control test runs against a scratch HKLM of its own process, set before the
// first Core Audio call so that Wine builds its endpoint keys there as well.
#include "NuvHklmTestEnvironment.h"

namespace
{
[[maybe_unused]] ::testing::Environment* const kHklm =
    ::testing::AddGlobalTestEnvironment(new nuv::testing::HklmTestEnvironment(L"control_tests"));
} // namespace
