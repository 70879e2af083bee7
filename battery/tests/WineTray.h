#pragma once
// Wine's notification area, from the shared test support.

#include "NuvWineTray.h"

namespace voltmind_test
{
using nuv::testing::WineTrayIconCount;
} // namespace voltmind_test
