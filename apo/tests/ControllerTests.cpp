/*
 * Exercises the APO controller and its enumerator against real registry keys, shared memory and
 * files, so results are checked in those stores as well as in return values. The controller tests
 * build a device record by hand, pass it to Initialize and then watch two places: the settings key
 * for the stored control and the endpoint's property store for the reload mark. The enumerator
 * tests start from the scene's endpoints instead, and call Enumerate before looking a controller
 * up by name or device id. Output arguments are often preloaded with a marker such as "stale",
 * which tells a cleared result from an untouched one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ApoRegistryFixture.h"
#include "ApoTestScene.h"
#include "NuvScratchFolder.h"
#include "NuvUTSControllerEnumeratorPAPO.h"
#include "NuvUTSControllerPAPO.h"

namespace
{
const std::wstring kSettingsRoot = L"Software\\Nuv Labs\\APO\\";
// Value name in the settings key that receives the "GPAPO-Process Enable" control; the tests read
// it back directly to prove that SetControl reached the registry.
const std::wstring kProcessEnable = L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94},0";
// Holds the feature bits: 1 gives GPAPO-GEQ, 2 gives GPAPO-Steadvol and 4 gives GPAPO-Peak-Ra.
const std::wstring kFeatureValue = L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94},6";
// Lives in the endpoint's property store, not in the settings key. A notification leaves it as a
// DWORD of 0, which is the trace the tests look for.
const std::wstring kReload = L"{162A2B5E-9315-49d5-85E8-C3EC28DD5FC9},512";
const std::wstring kNameA = L"Null Audio Device - Out: nulltwo";
const std::wstring kNameB = L"Null Audio Device - Out: nullthree";

// Compared as a whole with the list of an enumerated controller, so the order of the entries
// counts as much as their names.
const NuvStringList kEveryTechnology = {
    "GPAPO-AMHD",     "GPAPO-RDII",    "GPAPO-RDHP",  "GPAPO-ZYRAHD", "GPAPO-SPHR",  "GPAPO-RDSPHR",
    "GPAPO-GEQ",      "GPAPO-Steadvol", "GPAPO-Peak-Ra", "GPAPO-AMHD4", "GPAPO-VXL+", "GPAPO-RC3D",
};

// The settings path ends in the same guid that serves as device id, so a test can change one of
// the two afterwards to break just the registry access or just the endpoint lookup.
NuvPAPODeviceInfo DeviceOf(const wchar_t* guid, bool notifySupported)
{
    NuvPAPODeviceInfo info;
    info.name = L"Speakers of " + std::wstring(guid);
    info.registryPath = kSettingsRoot + guid;
    info.deviceId = guid;
    info.technologyList = {"GPAPO-AMHD"};
    info.notifySupported = notifySupported;
    return info;
}

// Writes the 16 words of a meter block the way the APO does.
void PublishLevels(const std::wstring& blockName, const uint32_t (&levels)[16])
{
    // Opens an existing mapping and doesn't create one, so a GetMeterLevels call must have set the
    // block up first. A failed ASSERT leaves just this helper; the calling test carries on.
    nuv::ScopedHandle mapping(::OpenFileMappingW(FILE_MAP_WRITE, FALSE, blockName.c_str()));
    ASSERT_TRUE(mapping);
    // The array is taken by reference, so sizeof gives the full 64 bytes rather than the size of a
    // pointer.
    nuv::ScopedMappedView view(::MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, sizeof levels));
    ASSERT_TRUE(view);
    std::memcpy(view.Get(), levels, sizeof levels);
}

class ApoController : public ApoSceneTest
{
protected:
    void SetUp() override
    {
        ApoSceneTest::SetUp();
        CreateKey(L"Software\\Nuv Labs");
        CreateKey(kSettingsRoot + kNuvSceneGuidA);
        // Put back whatever the notification leaves in A's property store.
        DeleteValue(Properties(kNuvSceneGuidA), kReload);
    }
    // True once a notification has written the DWORD 0. SetUp deletes the value beforehand,
    // because a mark left from an earlier run would look like a fresh notification.
    bool Reloaded() { return apotest::Read(Properties(kNuvSceneGuidA), kReload).IsDword(0); }
};

class ApoEnumerator : public ApoSceneTest
{
protected:
    void SetUp() override
    {
        ApoSceneTest::SetUp();
        CreateKey(L"Software\\Nuv Labs");
        CreateKey(L"Software\\Qyntra");
    }
    // Gives null after a recorded failure if the id is unknown, so callers that go on must check
    // the pointer.
    NuvUTSControllerPAPO* Find(NuvUTSControllerEnumeratorPAPO& enumerator, const wchar_t* guid)
    {
        NuvUTSControllerPAPO* controller = nullptr;
        EXPECT_TRUE(enumerator.FindByDeviceId(guid, controller)) << testing::PrintToString(std::wstring(guid));
        return controller;
    }
    NuvStringList Features(NuvUTSControllerEnumeratorPAPO& enumerator, const wchar_t* guid)
    {
        // If the lookup fails the marker stays in the list, and the caller's comparison fails too
        // instead of passing as an empty feature list.
        NuvStringList features = {"stale"};
        if (NuvUTSControllerPAPO* controller = Find(enumerator, guid))
            (void)controller->GetFeatureList(features);
        return features;
    }
};
} // namespace

// A null record and a record with an empty registry path both leave the controller without a
// device. The getters then differ: the name and the technology and feature lists are cleared,
// while the device id, the control value and the control names keep what the caller passed in.
TEST(ApoControllerWithoutDevice, AnswersAsHavingNone)
{
    NuvUTSControllerPAPO controller;
    NuvPAPODeviceInfo noPath = DeviceOf(kNuvSceneGuidA, true);
    noPath.registryPath.clear();
    controller.Initialize(nullptr);
    controller.Initialize(&noPath);

    std::wstring text = L"stale";
    controller.GetName(text);
    EXPECT_EQ(text, L"");
    text = L"stale";
    EXPECT_FALSE(controller.GetDeviceId(text));
    EXPECT_EQ(text, L"stale");
    NuvUTSControlValue value("GPAPO-Process Enable", 7);
    EXPECT_FALSE(controller.GetControl(value));
    EXPECT_EQ(value.m_intValue, 7);
    EXPECT_FALSE(controller.SetControl(value));
    NuvStringList names = {"kept"};
    EXPECT_FALSE(controller.GetControlNames(names));
    EXPECT_EQ(names, NuvStringList{"kept"});
    NuvStringList list = {"stale"};
    EXPECT_FALSE(controller.GetTechnologyList(list));
    EXPECT_TRUE(list.empty());
    list = {"stale"};
    EXPECT_FALSE(controller.GetFeatureList(list));
    EXPECT_TRUE(list.empty());
    // Turning notification on doesn't help here, even though the record itself has notifySupported
    // set.
    controller.SetNotifyEnabled(true);
    EXPECT_FALSE(controller.CanNotifyEndpoint());
    EXPECT_FALSE(controller.NotifyEndpoint());
    std::vector<int32_t> first, second;
    controller.GetMeterLevels(first, second);
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());
}

TEST(ApoControllerWithoutDevice, ControlNamesAreAppended)
{
    NuvUTSControllerPAPO controller;
    const NuvPAPODeviceInfo info = DeviceOf(L"{0A000000-0000-0000-0000-0000000000AA}", false);
    controller.Initialize(&info);
    NuvStringList names = {"APP-First"};
    EXPECT_TRUE(controller.GetControlNames(names));
    ASSERT_GT(names.size(), 300u);
    EXPECT_EQ(names.front(), "APP-First");
    // Sorting covers the appended part alone; the caller's own entry stays in front, whatever its
    // place in the alphabet would be.
    EXPECT_TRUE(std::is_sorted(names.begin() + 1, names.end()));
}

// The percentage is level * 100 / 32767, rounded down and capped at 100. So 327 gives 32700 /
// 32767 = 0, 328 gives 32800 / 32767 = 1, and 100000 would give 305 but is capped. For 42949673
// the product is 4294967300, which in 32 bits would wrap to 4 and show as 0 percent.
TEST(ApoMeterLevels, PercentagesOfFullScale)
{
    const struct
    {
        uint32_t level;
        int32_t percent;
    } cases[] = {
        {32767, 100}, {16384, 50}, {0, 0}, {327, 0}, {328, 1}, {100000, 100},
        // Above 42,949,672 a 32-bit product would wrap to a small percentage.
        {42949673, 100}, {0xFFFFFFFF, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NuvMeterPercent(c.level), c.percent) << c.level;
}

TEST(ApoMeterLevels, TakenFromTheBlockAndAppended)
{
    // The process id keeps the named objects of two test runs in the same session apart.
    const std::wstring suffix = std::to_wstring(::GetCurrentProcessId());
    NuvPAPODeviceInfo info = DeviceOf(kNuvSceneGuidA, false);
    info.meterBlockName = L"Local\\NuvTestMeterBlock-" + suffix;
    info.meterMutexName = L"Local\\NuvTestMeterMutex-" + suffix;
    NuvUTSControllerPAPO controller;
    controller.Initialize(&info);

    std::vector<int32_t> first, second;
    // The first call opens the block, which nobody has written yet.
    controller.GetMeterLevels(first, second);
    EXPECT_EQ(first, std::vector<int32_t>(8, 0));
    PublishLevels(info.meterBlockName,
                  {32767, 16384, 0, 100000, 0xFFFFFFFF, 42949673, 328, 1, 0, 0, 0, 0, 0, 0, 0, 16384});
    // GetMeterLevels appends, so the eight zeros of the first call have to go before the next
    // comparison.
    first.clear();
    second.clear();
    controller.GetMeterLevels(first, second);
    // Reading also resets the block: the second call adds eight zeros to both lists although
    // nothing was published in between. Words 0 to 7 go to the first list and words 8 to 15 to the
    // second, which is why the last word, 16384, appears as 50 at index 7 of the second list.
    controller.GetMeterLevels(first, second);
    EXPECT_EQ(first, (std::vector<int32_t>{100, 50, 0, 100, 100, 100, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(second, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ApoController, NotifiesTheEndpointAfterEachStoredControl)
{
    const NuvPAPODeviceInfo info = DeviceOf(kNuvSceneGuidA, true);
    NuvUTSControllerPAPO controller;
    controller.Initialize(&info);
    EXPECT_TRUE(controller.CanNotifyEndpoint());

    // Disabled at first: the value is written, the APO not told.
    EXPECT_TRUE(controller.SetControl(NuvUTSControlValue("GPAPO-Process Enable", 1)));
    EXPECT_TRUE(apotest::Read(kSettingsRoot + kNuvSceneGuidA, kProcessEnable).IsDword(1));
    EXPECT_FALSE(Reloaded());

    controller.SetNotifyEnabled(true);
    // An unknown control is refused, and a refused write must not trigger a notification even when
    // notification is on.
    EXPECT_FALSE(controller.SetControl(NuvUTSControlValue("GPAPO-No Such Control", 1)));
    EXPECT_FALSE(Reloaded());
    // A second Initialize refreshes the device and keeps the notification on.
    controller.Initialize(&info);
    EXPECT_TRUE(controller.SetControl(NuvUTSControlValue("GPAPO-Process Enable", 0)));
    EXPECT_TRUE(apotest::Read(kSettingsRoot + kNuvSceneGuidA, kProcessEnable).IsDword(0));
    EXPECT_TRUE(Reloaded());

    // Starts at 5, a value that was never stored, so the 0 below can only come from the registry.
    NuvUTSControlValue value("GPAPO-Process Enable", 5);
    EXPECT_TRUE(controller.GetControl(value));
    EXPECT_EQ(value.m_intValue, 0);
}

// The endpoint found by the first notification is the one every later one
// goes to, without searching again.
TEST_F(ApoController, EveryLaterNotificationReachesTheSameEndpoint)
{
    const NuvPAPODeviceInfo info = DeviceOf(kNuvSceneGuidA, true);
    NuvUTSControllerPAPO controller;
    controller.Initialize(&info);
    controller.SetNotifyEnabled(true);
    for (int32_t value : {1, 0, 1})
    {
        // Removing the mark in each pass makes the check depend on this pass's write; otherwise
        // the mark from the first one would satisfy the later passes as well.
        DeleteValue(Properties(kNuvSceneGuidA), kReload);
        EXPECT_TRUE(controller.SetControl(NuvUTSControlValue("GPAPO-Process Enable", value)));
        EXPECT_TRUE(Reloaded()) << "after writing " << value;
        EXPECT_FALSE(apotest::Read(Properties(kNuvSceneGuidB), kReload).IsDword(0));
    }
}

TEST_F(ApoController, NeverNotifiesWhereUnsupported)
{
    const NuvPAPODeviceInfo info = DeviceOf(kNuvSceneGuidA, false);
    NuvUTSControllerPAPO controller;
    controller.Initialize(&info);
    controller.SetNotifyEnabled(true);
    EXPECT_FALSE(controller.CanNotifyEndpoint());
    // Success here reports that the value was stored. A device that can't be notified doesn't turn
    // the write into a failure.
    EXPECT_TRUE(controller.SetControl(NuvUTSControlValue("GPAPO-Process Enable", 1)));
    EXPECT_FALSE(controller.NotifyEndpoint());
    EXPECT_FALSE(Reloaded());
}

// An id in lower case finds no endpoint. Initializing the same controller again with the exact id
// makes the lookup succeed, so the earlier miss isn't held against it. NotifyEndpoint is called
// directly and works without SetNotifyEnabled.
TEST_F(ApoController, TheDeviceIdMatchesWithCase)
{
    NuvPAPODeviceInfo info = DeviceOf(kNuvSceneGuidA, true);
    info.deviceId = L"{aaaaaaaa-0000-0000-0000-000000000001}";
    NuvUTSControllerPAPO controller;
    controller.Initialize(&info);
    EXPECT_FALSE(controller.NotifyEndpoint());
    EXPECT_FALSE(Reloaded());

    info.deviceId = kNuvSceneGuidA;
    controller.Initialize(&info);
    EXPECT_TRUE(controller.NotifyEndpoint());
    EXPECT_TRUE(Reloaded());
}

TEST_F(ApoEnumerator, OneControllerPerApoEndpointInDeviceIdOrder)
{
    NuvUTSControllerEnumeratorPAPO enumerator;
    INuvUTSProcessController* found = nullptr;
    // Before the first Enumerate there are no controllers to find.
    EXPECT_FALSE(enumerator.FindByName(kNameA, found));

    std::vector<std::wstring> names = {L"stale"};
    ASSERT_TRUE(enumerator.Enumerate(names, false));
    // C carries another effect.
    EXPECT_EQ(names, (std::vector<std::wstring>{kNameA, kNameB}));
    ASSERT_TRUE(enumerator.FindByName(kNameB, found));
    std::wstring id;
    auto* b = dynamic_cast<NuvUTSControllerPAPO*>(found);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->GetDeviceId(id));
    EXPECT_EQ(id, kNuvSceneGuidB);
    NuvStringList technologies;
    EXPECT_TRUE(b->GetTechnologyList(technologies));
    EXPECT_EQ(technologies, kEveryTechnology);

    NuvUTSControllerPAPO* controller = nullptr;
    EXPECT_FALSE(enumerator.FindByDeviceId(L"{bbbbbbbb-0000-0000-0000-000000000002}", controller));
    EXPECT_EQ(controller, nullptr);
    // Both lookups must lead to the same object, not to two controllers for one endpoint.
    EXPECT_EQ(Find(enumerator, kNuvSceneGuidB), b);
}

TEST_F(ApoEnumerator, FeaturesFromTheSettingsKey)
{
    const std::wstring keyA = kSettingsRoot + kNuvSceneGuidA;
    const BYTE one = 1;
    // Gives 0xFFFFFFFD. The low three bits are 101, so GPAPO-GEQ and GPAPO-Peak-Ra are expected,
    // and the set bits above them must add nothing.
    const DWORD all = 0xFFFFFFF8 | 5;
    const struct
    {
        DWORD type;
        const void* data;
        DWORD size;
        NuvStringList features;
    } cases[] = {
        {REG_DWORD, &all, 4, {"GPAPO-GEQ", "GPAPO-Peak-Ra"}},
        {REG_BINARY, &one, 1, {"GPAPO-GEQ"}},
        {REG_NONE, nullptr, 0, {}},
    };
    NuvUTSControllerEnumeratorPAPO enumerator;
    for (const auto& c : cases)
    {
        // A case without data stores a plain DWORD of 0 through the other helper; its type field
        // isn't used.
        if (c.data)
            SetRaw(keyA, kFeatureValue, c.type, c.data, c.size);
        else
            SetDword(keyA, kFeatureValue, 0);
        std::vector<std::wstring> names;
        // Refreshing is needed in each pass, since the features are those found when the
        // controllers were built and not read again on request.
        ASSERT_TRUE(enumerator.Enumerate(names, true));
        EXPECT_EQ(Features(enumerator, kNuvSceneGuidA), c.features);
    }
    EXPECT_EQ(Features(enumerator, kNuvSceneGuidB), NuvStringList{});
}

TEST_F(ApoEnumerator, WithoutRefreshTheControllersStay)
{
    NuvUTSControllerEnumeratorPAPO enumerator;
    std::vector<std::wstring> names;
    ASSERT_TRUE(enumerator.Enumerate(names, false));
    NuvUTSControllerPAPO* before = Find(enumerator, kNuvSceneGuidA);
    EXPECT_EQ(Features(enumerator, kNuvSceneGuidA), NuvStringList{});

    SetDword(kSettingsRoot + kNuvSceneGuidA, kFeatureValue, 2);
    ASSERT_TRUE(enumerator.Enumerate(names, false));
    // The same pointer and the old feature list show that the existing controller was kept,
    // although the registry value is now 2.
    EXPECT_EQ(Find(enumerator, kNuvSceneGuidA), before);
    EXPECT_EQ(Features(enumerator, kNuvSceneGuidA), NuvStringList{});

    ASSERT_TRUE(enumerator.Enumerate(names, true));
    // Features looks the controller up again, so nothing here relies on the earlier pointer
    // outliving the refresh.
    EXPECT_EQ(Features(enumerator, kNuvSceneGuidA), NuvStringList{"GPAPO-Steadvol"});
    EXPECT_EQ(names, (std::vector<std::wstring>{kNameA, kNameB}));
}

TEST_F(ApoEnumerator, AHostedEndpointLivesInTheVendorsKey)
{
    // A is hosted and its own settings key is not created, while B gets one. The same control
    // written through both controllers must then land in two different places, and the write to A
    // must not create a key under the usual root.
    HostOn(kNuvSceneGuidA, true, L"NuvOnA");
    CreateKey(kSettingsRoot + kNuvSceneGuidB);
    NuvUTSControllerEnumeratorPAPO enumerator;
    std::vector<std::wstring> names;
    ASSERT_TRUE(enumerator.Enumerate(names, false));
    NuvUTSControllerPAPO* a = Find(enumerator, kNuvSceneGuidA);
    NuvUTSControllerPAPO* b = Find(enumerator, kNuvSceneGuidB);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->CanNotifyEndpoint());
    EXPECT_FALSE(b->CanNotifyEndpoint());

    const NuvUTSControlValue on("GPAPO-Process Enable", 1);
    EXPECT_TRUE(a->SetControl(on));
    EXPECT_TRUE(b->SetControl(on));
    EXPECT_TRUE(apotest::Read(L"SOFTWARE\\Qyntra\\APO\\LFX\\NuvOnA\\plugins\\Nuv", kProcessEnable).IsDword(1));
    EXPECT_FALSE(apotest::KeyExists(kSettingsRoot + kNuvSceneGuidA));
    EXPECT_TRUE(apotest::Read(kSettingsRoot + kNuvSceneGuidB, kProcessEnable).IsDword(1));
}

TEST_F(ApoEnumerator, TheApoLibrariesAreListedOnce)
{
    const nuv::testing::ScratchFolder scratch(L"apo-libs");
    ASSERT_TRUE(scratch.IsReady());
    // The trailing separator matters: the enumerator gets the folder in this form, and the
    // expected paths are this string followed directly by the file name.
    const std::wstring folder = scratch.Path() + L"\\";
    auto touch = [&](const wchar_t* name) {
        nuv::ScopedFile file(::CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        EXPECT_TRUE(file);
    };
    touch(L"kvxapo64.dll");
    touch(L"kvxhelper.dll");
    touch(L"readme.txt");

    NuvUTSControllerEnumeratorPAPO enumerator(folder);
    std::vector<std::wstring> libraries = {L"stale"};
    // The list is filled by Enumerate. Asking earlier fails and still empties the caller's list.
    EXPECT_FALSE(enumerator.GetApoBinaryNames(libraries));
    EXPECT_TRUE(libraries.empty());
    std::vector<std::wstring> names;
    ASSERT_TRUE(enumerator.Enumerate(names, false));
    // Added between two enumerations, this library must stay out of the result even though the
    // second one refreshes the controllers. The text file is left out as well.
    touch(L"later.dll");
    ASSERT_TRUE(enumerator.Enumerate(names, true));
    EXPECT_TRUE(enumerator.GetApoBinaryNames(libraries));
    // Windows doesn't promise an order for directory listings, so the names are sorted before they
    // are compared.
    std::sort(libraries.begin(), libraries.end());
    EXPECT_EQ(libraries, (std::vector<std::wstring>{folder + L"kvxapo64.dll", folder + L"kvxhelper.dll"}));
}
