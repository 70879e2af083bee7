// The Windows version class and the switch of the default render endpoint.
#include <gtest/gtest.h>

#include "KernelMediaTestSupport.h"
#include "NuvScopedSeam.h"
#include "NuvDefaultEndpoint.h"
#include "NuvPolicyConfig.h"

namespace
{
// Checks how a Windows version becomes one of three classes, and how the default render endpoint
// is switched through the policy object that fits the variant asked for. The switch tests run on a
// simulated media side with a single endpoint; they set failures there, call through Switch, and
// then compare the reference count, the policy class and interface, and the logged lines.
struct VersionCase
{
    bool readable;
    DWORD major;
    DWORD minor;
    int versionClass;
};

TEST(WindowsVersionClass, MapsMajorAndMinor)
{
    // Class 0 is everything below 6.0, 1 is 6.0 itself and 2 is 6.1 and later. The last case has a
    // major of 10 yet expects 0, as the numbers of a failed read must not count.
    const VersionCase cases[] = {
        {true, 5, 1, 0}, {true, 4, 0, 0}, {true, 6, 0, 1}, {true, 6, 1, 2},
        {true, 6, 3, 2}, {true, 10, 0, 2}, {false, 10, 0, 0},
    };
    for (const VersionCase& c : cases)
        EXPECT_EQ(NuvWindowsVersionClassOf(c.readable, c.major, c.minor), c.versionClass)
            << c.major << "." << c.minor << (c.readable ? "" : " unreadable");
}

// A global, because the reader is installed as a plain function and can carry no state.
int g_versionReads = 0;
bool ReadSix(DWORD& major, DWORD& minor)
{
    ++g_versionReads;
    major = 6;
    minor = 0;
    return true;
}

TEST(WindowsVersionClass, AsksWindowsOnceAndKeepsTheAnswer)
{
    g_versionReads = 0;
    // One read for two calls also means that installing a reader drops an answer kept from an
    // earlier test; otherwise the count would be 0.
    nuv::testing::ScopedSeam reader(&SetWindowsVersionReaderForTesting, &ReadSix);
    EXPECT_EQ(GetWindowsVersionClass(), 1);
    EXPECT_EQ(GetWindowsVersionClass(), 1);
    EXPECT_EQ(g_versionReads, 1);
}

TEST(WindowsVersionClass, WineReportsALaterWindows)
{
    SetWindowsVersionReaderForTesting(nullptr);
    EXPECT_EQ(GetWindowsVersionClass(), 2);
}

constexpr const wchar_t* kEndpointId = L"{0.0.0.00000000}.{5E0A0000-0000-4000-8000-0000000000AA}";

class DefaultEndpointSwitch : public SimMediaTest
{
protected:
    void SetUp() override
    {
        // The closing '-' leaves the endpoint without a path property, which the switch does not
        // need: it goes by the id.
        Load("endpoint {0.0.0.00000000}.{5E0A0000-0000-4000-8000-0000000000AA} 0.40 0 -\n");
    }
    void TearDown() override
    {
        SetWindowsVersionClassForTesting(-1);
        SimMediaTest::TearDown();
    }

    // The caller keeps a reference of its own, so the count after the call
    // shows whether the switch released exactly the one it took over.
    bool Switch(NuvPolicyVariant variant, ULONG& countAfter)
    {
        IMMDevice* device = Media().NewDevice(kEndpointId);
        EXPECT_NE(device, nullptr);
        // NewDevice gives one reference and this makes two. The switch releases one and the
        // Release below the other, so a right run ends at 0 and a leaked reference at 1.
        device->AddRef();
        const bool result = SetDefaultAudioEndpoint(device, variant);
        countAfter = device->Release();
        return result;
    }
};

TEST_F(DefaultEndpointSwitch, AfterVistaTheLaterClassAndSlot13)
{
    SetWindowsVersionClassForTesting(2);
    // A start value that no right run produces, so the 0 expected below must come from Switch.
    ULONG count = 99;
    EXPECT_TRUE(Switch(NuvPolicyVariant::Later, count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(IsEqualGUID(Media().PolicyClass(), kNuvPolicyConfigClass));
    EXPECT_TRUE(IsEqualGUID(Media().PolicyInterface(), kNuvPolicyConfigIid));
    EXPECT_EQ(Lines(), std::vector<std::string>{
                           "default endpoint {0.0.0.00000000}.{5E0A0000-0000-4000-8000-0000000000AA} role 0 slot 13"});
}

TEST_F(DefaultEndpointSwitch, OnVistaTheVistaClassAndSlot12)
{
    SetWindowsVersionClassForTesting(1);
    ULONG count = 99;
    EXPECT_TRUE(Switch(NuvPolicyVariant::Vista, count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(IsEqualGUID(Media().PolicyClass(), kNuvPolicyConfigClassVista));
    EXPECT_TRUE(IsEqualGUID(Media().PolicyInterface(), kNuvPolicyConfigVistaIid));
    EXPECT_EQ(Lines(), std::vector<std::string>{
                           "default endpoint {0.0.0.00000000}.{5E0A0000-0000-4000-8000-0000000000AA} role 0 slot 12"});
    EXPECT_EQ(Media().VistaPolicy().m_roles, std::vector<int>{eConsole});
}

TEST_F(DefaultEndpointSwitch, NoEndpointIsNoSwitch)
{
    EXPECT_FALSE(SetDefaultAudioEndpoint(nullptr, NuvPolicyVariant::Later));
    EXPECT_EQ(Media().PolicyCreations(), 0);
}

TEST_F(DefaultEndpointSwitch, FailuresGiveFalseAndReleaseTheEndpoint)
{
    SetWindowsVersionClassForTesting(2);
    ULONG count = 99;

    // The failures follow the order of the steps: the id, the policy object, then the setter. Each
    // switch is put back before the next, so only one acts at a time.
    Media().Endpoints()[0].idFails = true;
    EXPECT_FALSE(Switch(NuvPolicyVariant::Later, count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Media().PolicyCreations(), 0) << "no object without an id";
    Media().Endpoints()[0].idFails = false;

    Media().policyMissing = true;
    EXPECT_FALSE(Switch(NuvPolicyVariant::Later, count));
    EXPECT_EQ(count, 0u);
    Media().policyMissing = false;

    Media().policyResult = E_FAIL;
    EXPECT_FALSE(Switch(NuvPolicyVariant::Later, count));
    EXPECT_EQ(count, 0u);
    // Covers all three runs, the refused setter call included.
    EXPECT_EQ(Lines(), std::vector<std::string>());
}
} // namespace
