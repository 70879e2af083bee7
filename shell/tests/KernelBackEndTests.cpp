// The start's kernel back end over the simulated driver: which device types
// give one, and that it is the hive's process controller.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "NuvStartHelpers.h"
#include "NuvUTSControlHive.h"
#include "ScopedKsDeviceIo.h"
#include "SimKernelActivation.h"
#include "SimKsDriver.h"

namespace
{
TEST(KernelBackEnd, OnlyADeviceTypeTheDriverServesGivesABackEnd)
{
    SimKsDriver driver;
    std::string error;
    ASSERT_TRUE(driver.LoadScene(SimKsStandardScene(), error)) << error;
    ScopedKsDeviceIo io(driver);
    ScopedDirectSoundList dsound(driver);
    SimKernelActivation activation;
    ScopedKernelActivation activationScope(activation);

    struct Case
    {
        const char* name;
        GUID type;
        const wchar_t* controller; // null: no back end
    };
    const Case cases[] = {{"sound", kAurelSoundDeviceType, L"Aurel Sound Device"},
                          {"voice", kAurelVoiceDeviceType, L"Aurel Voice Device"},
                          {"null type", GUID_NULL, nullptr},
                          {"unknown type", {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}}, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<INuvAudioSystem> backEnd = MakeKernelBackEnd(c.type);
        if (!c.controller)
        {
            EXPECT_EQ(backEnd, nullptr);
            continue;
        }
        ASSERT_NE(backEnd, nullptr);
        auto* controller = dynamic_cast<INuvUTSProcessController*>(backEnd.get());
        ASSERT_NE(controller, nullptr);
        std::wstring name;
        controller->GetName(name);
        EXPECT_EQ(name, c.controller);
    }
    // Opening selects nothing: the user's device is chosen later in the start.
    EXPECT_TRUE(activation.calls.empty());
    EXPECT_EQ(driver.Faults(), std::vector<std::string>());
}

TEST(KernelBackEnd, NoDriverDeviceGivesNone)
{
    SimKsDriver driver;
    ScopedKsDeviceIo io(driver);
    ScopedDirectSoundList dsound(driver);
    EXPECT_EQ(MakeKernelBackEnd(kAurelSoundDeviceType), nullptr);
}
} // namespace
