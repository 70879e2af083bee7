/*
 * Tests how an endpoint is recognised as running the plug-in inside another vendor's APO. The
 * vendor tree gives a CLSID for its LFX and its GFX branch; an endpoint counts as hosted when its
 * effect properties carry that CLSID, it has a plug-in name, and the key of that name holds
 * "plugins\Nuv". Enumerate reports this in m_hostedState, and FindHostPluginKey returns the path
 * of the key. The tests add these pieces step by step on top of the ApoSceneTest registry scene.
 */
#include <gtest/gtest.h>

#include "ApoTestScene.h"
#include "NuvDazediAPOUtilities.h"
#include "NuvHostedApo.h"

namespace
{
// Filled in before a look-up to tell a path left alone from one that was emptied;
// FindHostPluginKey can fail either way.
constexpr wchar_t kUntouched[] = L"untouched";

class HostedApo : public ApoSceneTest
{
protected:
    void SetUp() override
    {
        ApoSceneTest::SetUp();
        // The vendor's root alone, without an APO branch; tests that need the CLSIDs call
        // VendorTree.
        CreateKey(L"Software\\Qyntra");
    }
    void VendorTree()
    {
        SetString(L"Software\\Qyntra\\APO\\LFX", L"ApoClsIdQyntra", kLfxVendor);
        SetString(L"Software\\Qyntra\\APO\\GFX", L"ApoClsIdQyntra", kGfxVendor);
    }
    // Enumerates afresh on each call, so a key created between two calls shows up in the second.
    int HostedState(const std::wstring& guid) { return Enumerate(false)[guid].m_hostedState; }
};
} // namespace

TEST_F(HostedApo, WithoutTheVendorTreeNothingIsHosted)
{
    // The endpoint has a plug-in name, but no vendor CLSID exists to match, so the look-up stops
    // before it touches path.
    SetString(Properties(kNuvSceneGuidA), kValuePluginName, L"NuvOnA");
    for (const auto& [guid, endpoint] : Enumerate(true))
        EXPECT_EQ(endpoint.m_hostedState, 0) << testing::PrintToString(guid);

    std::wstring path = kUntouched;
    EXPECT_FALSE(FindHostPluginKey(NuvGuidText(kNuvSceneGuidA), path));
    EXPECT_EQ(path, kUntouched);
}

TEST_F(HostedApo, AnLfxPluginIsFoundByItsKey)
{
    VendorTree();
    SetString(FxProperties(kNuvSceneGuidA), kValueLfx, kLfxVendor);
    SetString(Properties(kNuvSceneGuidA), kValuePluginName, L"NuvOnA");
    CreateKey(L"SOFTWARE\\Qyntra\\APO\\LFX\\NuvOnA");

    // The plug-in's own key alone is not enough: its "\plugins\Nuv" is.
    EXPECT_EQ(HostedState(kNuvSceneGuidA), 0);
    std::wstring path = kUntouched;
    EXPECT_FALSE(FindHostPluginKey(NuvGuidText(kNuvSceneGuidA), path));
    // Endpoint A matches the vendor and names a plug-in, but its key is incomplete, so path is
    // emptied. Endpoint B below matches no vendor, and there path stays as it was.
    EXPECT_EQ(path, L"");

    CreateKey(L"SOFTWARE\\Qyntra\\APO\\LFX\\NuvOnA\\plugins\\Nuv");
    EXPECT_EQ(HostedState(kNuvSceneGuidA), 1);
    EXPECT_EQ(HostedState(kNuvSceneGuidB), 0);
    EXPECT_TRUE(FindHostPluginKey(NuvGuidText(kNuvSceneGuidA), path));
    EXPECT_EQ(path, L"SOFTWARE\\Qyntra\\APO\\LFX\\NuvOnA\\plugins\\Nuv");

    path = kUntouched;
    EXPECT_FALSE(FindHostPluginKey(NuvGuidText(kNuvSceneGuidB), path));
    EXPECT_EQ(path, kUntouched);
}

TEST_F(HostedApo, AGfxPluginNamedOnlyInFxPropertiesIsFound)
{
    VendorTree();
    SetString(FxProperties(kNuvSceneGuidB), kValueGfx, kGfxVendor);
    // The name is written to FxProperties alone, while the LFX test writes it to Properties; both
    // places must be searched.
    SetString(FxProperties(kNuvSceneGuidB), kValuePluginName, L"NuvOnB");
    CreateKey(L"SOFTWARE\\Qyntra\\APO\\GFX\\NuvOnB\\plugins\\Nuv");

    EXPECT_EQ(HostedState(kNuvSceneGuidB), 1);
    std::wstring path;
    EXPECT_TRUE(FindHostPluginKey(NuvGuidText(kNuvSceneGuidB), path));
    EXPECT_EQ(path, L"SOFTWARE\\Qyntra\\APO\\GFX\\NuvOnB\\plugins\\Nuv");

    // Under the APO filter the endpoint is listed because it is hosted, and
    // the settings look-up still finds it.
    SetDword(Properties(kNuvSceneGuidB), kValueApoFlag, 0);
    SelectedApoClsid = NuvGuidText(kNuvDazediApoClsid);
    EXPECT_EQ(Listed(false), (std::vector<std::wstring>{kNuvSceneGuidA, kNuvSceneGuidB}));
    path.clear();
    EXPECT_TRUE(FindHostPluginKey(NuvGuidText(kNuvSceneGuidB), path));
}

TEST_F(HostedApo, TheVendorClsidMustBeAGuidText)
{
    // Starts out set, so the check after the failed read proves that failure also clears the
    // caller's value.
    NuvGuidText clsid(kNuvDazediApoClsid);
    EXPECT_FALSE(ReadHostApoClsid(true, clsid));
    EXPECT_FALSE(clsid.IsSet());
    SetString(L"Software\\Qyntra\\APO\\LFX", L"ApoClsIdQyntra", L"Qyntra.Apo");
    EXPECT_FALSE(ReadHostApoClsid(true, clsid));
    // Lower case is accepted, and the result reads the same as kLfxVendor.
    SetString(L"Software\\Qyntra\\APO\\LFX", L"ApoClsIdQyntra", L"{0e1e2e3e-4e5e-6e7e-8e9e-aebecedeeef1}");
    EXPECT_TRUE(ReadHostApoClsid(true, clsid));
    EXPECT_EQ(clsid.GetText(), kLfxVendor);
    // True read the LFX branch. With false, the CLSID just stored there must not be used in place
    // of the missing GFX one.
    EXPECT_FALSE(ReadHostApoClsid(false, clsid));
}
