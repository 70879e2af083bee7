// The real layer under Wine, which lists no kernel-streaming device: only the
// empty case can be seen here.
#include <gtest/gtest.h>

#include "KsDeviceIo.h"
#include "NuvDeviceTypeTable.h"
#include "NuvKernelStreaming.h"

namespace
{
TEST(RealKsDeviceIo, EnumerationSucceedsWithNoInterface)
{
    std::vector<KsInterfaceInfo> interfaces;
    // An empty list is still a success: the return value reports whether the listing worked, not
    // whether it found something.
    EXPECT_TRUE(KsDeviceIo().EnumerateRenderInterfaces(true, interfaces));
    EXPECT_TRUE(interfaces.empty());
}

TEST(RealKsDeviceIo, DiscoveryFindsNothing)
{
    std::vector<std::wstring> paths, names;
    // Unlike the enumeration, discovery returns false when it finds no device, and it leaves both
    // lists empty.
    EXPECT_FALSE(FindKernelRenderDevices(paths, &names));
    EXPECT_TRUE(paths.empty());
    EXPECT_TRUE(names.empty());
    for (const NuvDeviceTypeEntry& row : BuildDeviceTypeTable())
        EXPECT_EQ(OpenKernelDevice(row.deviceType, nullptr, nullptr), INVALID_HANDLE_VALUE);
}

TEST(RealKsDeviceIo, OpenOfAMissingPathFails)
{
    EXPECT_EQ(KsDeviceIo().Open(L"\\\\?\\ROOT#MEDIA#9999#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\wave"),
              INVALID_HANDLE_VALUE);
}
} // namespace

#include "ScopedKsDeviceIo.h"
#include "SimKsDriver.h"

namespace
{
TEST(ScopedKsDeviceIo, PutsBackWhatServedBefore)
{
    IKsDeviceIo* const real = &KsDeviceIo();
    // The drivers are declared before the scopes that install them, so they outlive every moment
    // in which KsDeviceIo() can return them. The scopes end in reverse order, each restoring the
    // object it replaced.
    SimKsDriver outer, inner;
    {
        ScopedKsDeviceIo outerScope(outer);
        {
            ScopedKsDeviceIo innerScope(inner);
            EXPECT_EQ(&KsDeviceIo(), &inner);
        }
        EXPECT_EQ(&KsDeviceIo(), &outer);
    }
    EXPECT_EQ(&KsDeviceIo(), real);
}
} // namespace
