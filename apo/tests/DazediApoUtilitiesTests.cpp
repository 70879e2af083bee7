/*
 * Checks how one utilities object turns an endpoint GUID and an APO class ID into registry paths,
 * a data folder and shared meter names. Init must come first, because it sets the GUIDs that the
 * instance getters answer for, and a second Init points the same object at another endpoint. A
 * hosted endpoint answers with its host's plugin path, while an unhosted one gets a key named by
 * its GUID.
 */
#include <gtest/gtest.h>

#include "ApoTestScene.h"
#include "NuvDazediAPOUtilities.h"

namespace
{
// Preset into output strings, so that "left alone" can be told from "cleared to empty" after a
// getter fails.
constexpr wchar_t kUntouched[] = L"untouched";

class DazediApoUtilities : public ApoSceneTest
{
};
} // namespace

TEST_F(DazediApoUtilities, AHostedThenAnUnhostedEndpointOnOneObject)
{
    HostOn(kNuvSceneGuidA, true, L"NuvOnA");

    NuvDazediAPOUtilities utilities;
    ASSERT_TRUE(utilities.Init(NuvGuidText(kNuvSceneGuidA), NuvGuidText(kNuvDazediApoClsid)));
    std::wstring path;
    EXPECT_TRUE(utilities.GetRegistryPath(path));
    EXPECT_EQ(path, L"SOFTWARE\\Qyntra\\APO\\LFX\\NuvOnA\\plugins\\Nuv");
    EXPECT_TRUE(utilities.GetTechnologyRegistryPath(13, path));
    EXPECT_EQ(path, L"SOFTWARE\\Qyntra\\APO\\LFX\\NuvOnA\\plugins\\Nuv\\PeakRa");

    // B is not hosted. Anything kept from A's Init would show here as a path that still begins
    // with the host's key.
    ASSERT_TRUE(utilities.Init(NuvGuidText(kNuvSceneGuidB), NuvGuidText(kNuvDazediApoClsid)));
    EXPECT_TRUE(utilities.GetRegistryPath(path));
    EXPECT_EQ(path, L"Software\\Nuv Labs\\APO\\{BBBBBBBB-0000-0000-0000-000000000002}");
    EXPECT_TRUE(utilities.GetTechnologyRegistryPath(0, path));
    EXPECT_EQ(path, L"Software\\Nuv Labs\\APO\\{BBBBBBBB-0000-0000-0000-000000000002}\\Ambivo HD");
}

TEST_F(DazediApoUtilities, TheDataFolderNeedsTheApoClsid)
{
    NuvDazediAPOUtilities utilities;
    // Init reports failure for the missing class ID but still keeps the endpoint, so the registry
    // path below works while the data folder does not.
    EXPECT_FALSE(utilities.Init(NuvGuidText(kNuvSceneGuidC), NuvGuidText()));
    std::wstring out = kUntouched;
    EXPECT_FALSE(utilities.GetDataFolder(out));
    EXPECT_EQ(out, kUntouched);
    EXPECT_TRUE(utilities.GetRegistryPath(out));
    EXPECT_EQ(out, L"Software\\Nuv Labs\\APO\\{CCCCCCCC-0000-0000-0000-000000000003}");

    ASSERT_TRUE(utilities.Init(NuvGuidText(kNuvSceneGuidC), NuvGuidText(kNuvDazediApoClsid)));
    wchar_t windows[MAX_PATH];
    ASSERT_NE(::GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    EXPECT_TRUE(utilities.GetDataFolder(out));
    EXPECT_EQ(out, std::wstring(windows) + L"\\System32\\NuvLabs\\{176F4E15-8F7C-4833-ADED-81FAE8CCD186}\\");
}

TEST_F(DazediApoUtilities, WithoutAnEndpointNothingIsNamed)
{
    NuvDazediAPOUtilities utilities;
    // The reverse case succeeds: Init's result depends on the class ID, not on the endpoint.
    EXPECT_TRUE(utilities.Init(NuvGuidText(), NuvGuidText(kNuvDazediApoClsid)));
    std::wstring out = kUntouched;
    std::wstring mutex = kUntouched;
    EXPECT_FALSE(utilities.GetRegistryPath(out));
    EXPECT_FALSE(utilities.GetTechnologyRegistryPath(0, out));
    EXPECT_FALSE(utilities.GetMeterBlockNames(out, mutex));
    EXPECT_EQ(out, kUntouched);
    EXPECT_EQ(mutex, kUntouched);
}

TEST_F(DazediApoUtilities, TechnologyFolders)
{
    struct Case
    {
        int id;
        const wchar_t* folder;  // null: none
    };
    // Ids 0 and 14 share one folder, so a folder does not lead back to a single id. Ids 4, 5 and 9
    // are gaps between valid ones.
    const Case cases[] = {
        {0, L"Ambivo HD"}, {14, L"Ambivo HD"}, {1, L"Zyra HD"},  {11, L"RDHP and Spheron"}, {19, L"HL"},
        {4, nullptr},      {5, nullptr},       {9, nullptr},     {-1, nullptr},             {20, nullptr},
    };
    NuvDazediAPOUtilities utilities;
    ASSERT_TRUE(utilities.Init(NuvGuidText(kNuvSceneGuidB), NuvGuidText(kNuvDazediApoClsid)));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        std::wstring name = kUntouched;
        EXPECT_EQ(NuvDazediAPOUtilities::GetTechnologyName(c.id, name), c.folder != nullptr);
        // The two getters fail differently: this one empties its output, while the path getter
        // below leaves it untouched.
        EXPECT_EQ(name, c.folder ? c.folder : L"");
        std::wstring path = kUntouched;
        EXPECT_EQ(utilities.GetTechnologyRegistryPath(c.id, path), c.folder != nullptr);
        if (c.folder)
            EXPECT_EQ(path, L"Software\\Nuv Labs\\APO\\{BBBBBBBB-0000-0000-0000-000000000002}\\" +
                                std::wstring(c.folder));
        else
            EXPECT_EQ(path, kUntouched);
    }
}

TEST_F(DazediApoUtilities, MeterNamesAreThePrefixAndTheGuidText)
{
    NuvDazediAPOUtilities utilities;
    // Given in lower case but expected in upper case. Kernel object names are case-sensitive, so
    // both sides must arrive at one spelling to share the block.
    ASSERT_TRUE(utilities.Init(NuvGuidText(L"{aaaaaaaa-0000-0000-0000-000000000001}"),
                               NuvGuidText(kNuvDazediApoClsid)));
    std::wstring block, mutex;
    ASSERT_TRUE(utilities.GetMeterBlockNames(block, mutex));
    EXPECT_EQ(block, L"Global\\NuvSharedMeterLevels{AAAAAAAA-0000-0000-0000-000000000001}");
    EXPECT_EQ(mutex, L"Global\\NuvSharedMeterLevelsMutex{AAAAAAAA-0000-0000-0000-000000000001}");
}
