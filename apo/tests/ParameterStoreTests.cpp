#include <gtest/gtest.h>

#include "ApoRegistryFixture.h"
#include "NuvPAPOParameterStore.h"

using apotest::Fields;

namespace
{
const std::wstring kGlobal = L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94}";
const std::wstring kHpf = L"{2F9C3347-6BAB-4DB6-9249-6C3A5CEEC550}";
} // namespace

TEST(ParameterStore, NeverOpenedAnswersFalse)
{
    NuvPAPOParameterStore store;
    EXPECT_EQ(store.ControlMap(), nullptr);
    NuvUTSControlValue value("GPAPO-Speaker Mode", "GPAPO-Internal");
    EXPECT_FALSE(store.GetControl("GPAPO-Speaker Mode", value));
    EXPECT_STREQ(value.GetText(), "GPAPO-Internal");
    EXPECT_EQ(value.m_kind, NuvUTSControlValue::kText);
    EXPECT_FALSE(store.SetControl("GPAPO-Process Enable", NuvUTSControlValue("GPAPO-Process Enable", 1)));
}

TEST(ParameterStore, MissingPathCreatesNothing)
{
    const std::wstring path = L"Software\\Nuv Tests\\store-missing\\{0A000000-0000-0000-0000-000000000001}";
    NuvPAPOParameterStore store;
    store.Open(HKEY_CURRENT_USER, path);
    ASSERT_NE(store.ControlMap(), nullptr);
    EXPECT_FALSE(store.SetControl("GPAPO-Process Enable", NuvUTSControlValue("GPAPO-Process Enable", 1)));
    EXPECT_FALSE(store.SetControl("HPF-Front Frequency", NuvUTSControlValue("HPF-Front Frequency", 100)));
    NuvUTSControlValue value("GPAPO-Process Enable", 7);
    EXPECT_FALSE(store.GetControl("GPAPO-Process Enable", value));
    EXPECT_EQ(value.m_intValue, 7);
    EXPECT_FALSE(apotest::KeyExists(L"Software\\Nuv Tests\\store-missing"));
}

TEST(ParameterStore, OpenedInTheGapFindsTheKeyMadeAgain)
{
    // A driver update deletes an endpoint's keys and makes them again; the
    // store was opened in between, and the gap may come again and again.
    const std::wstring base = apotest::MakeTree(L"store-gap");
    ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, base.c_str()), ERROR_SUCCESS);
    NuvPAPOParameterStore store;
    store.Open(HKEY_LOCAL_MACHINE, base);
    EXPECT_FALSE(store.SetControl("GPAPO-Process Enable", NuvUTSControlValue("GPAPO-Process Enable", 1)));
    EXPECT_FALSE(apotest::KeyExists(base));
    for (DWORD gap = 1; gap <= 3; ++gap)
    {
        SCOPED_TRACE(gap);
        (void)apotest::MakeTree(L"store-gap");
        ASSERT_TRUE(store.SetControl("GPAPO-Process Enable", NuvUTSControlValue("GPAPO-Process Enable", 1)));
        EXPECT_TRUE(apotest::Read(base, kGlobal + L",0").IsDword(1));
        NuvUTSControlValue value("GPAPO-Process Enable", 7);
        EXPECT_TRUE(store.GetControl("GPAPO-Process Enable", value));
        EXPECT_EQ(value.m_intValue, 1);
        // The next gap: nothing lands, nothing is made.
        ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, base.c_str()), ERROR_SUCCESS);
        EXPECT_FALSE(store.SetControl("GPAPO-Process Enable", NuvUTSControlValue("GPAPO-Process Enable", 1)));
        EXPECT_FALSE(apotest::KeyExists(base));
    }
}

TEST(ParameterStore, RootIsAlwaysTheMachine)
{
    const std::wstring base = apotest::MakeTree(L"store-root");
    NuvPAPOParameterStore store;
    store.Open(HKEY_CURRENT_USER, base);
    ASSERT_TRUE(store.SetControl("GPAPO-Process Enable", NuvUTSControlValue("GPAPO-Process Enable", 1)));
    EXPECT_TRUE(apotest::Read(base, kGlobal + L",0").IsDword(1));
    EXPECT_EQ(store.GetPath(), base);
}

TEST(ParameterStore, ReopenedStoreMergesIntoTheSecondEndpointsBlob)
{
    const std::wstring first = apotest::MakeTree(L"store-first");
    const std::wstring second = apotest::MakeTree(L"store-second");
    ASSERT_TRUE(apotest::WriteBlob(apotest::KeyPath(first, kApoKeyHpf), kHpf + L",5", Fields({1, 200, 3})));
    ASSERT_TRUE(apotest::WriteBlob(apotest::KeyPath(second, kApoKeyHpf), kHpf + L",5", Fields({0, 300, 5})));

    NuvPAPOParameterStore store;
    store.Open(HKEY_LOCAL_MACHINE, first);
    NuvPAPOUTSControlMap* table = store.ControlMap();
    ASSERT_TRUE(store.SetControl("HPF-Front Frequency", NuvUTSControlValue("HPF-Front Frequency", 250)));
    NuvUTSControlValue enable("HPF-Front Enable", 0);
    ASSERT_TRUE(store.GetControl("HPF-Front Enable", enable));
    EXPECT_EQ(enable.m_intValue, 1);

    store.Open(HKEY_LOCAL_MACHINE, second);
    EXPECT_EQ(store.ControlMap(), table);
    ASSERT_TRUE(store.SetControl("HPF-Front Frequency", NuvUTSControlValue("HPF-Front Frequency", 400)));
    EXPECT_EQ(apotest::Read(apotest::KeyPath(first, kApoKeyHpf), kHpf + L",5").bytes, Fields({1, 250, 3}));
    EXPECT_EQ(apotest::Read(apotest::KeyPath(second, kApoKeyHpf), kHpf + L",5").bytes, Fields({0, 400, 5}));
    ASSERT_TRUE(store.GetControl("HPF-Front Enable", enable));
    EXPECT_EQ(enable.m_intValue, 0);
}

TEST(ParameterStore, CodecOptionReadsEnumeratedTexts)
{
    const std::wstring base = apotest::MakeTree(L"store-codec");
    ASSERT_TRUE(apotest::WriteDword(base, kGlobal + L",9", 3));
    ASSERT_TRUE(apotest::WriteDword(base, kGlobal + L",2", 4));
    NuvPAPOParameterStore store;
    store.Open(HKEY_LOCAL_MACHINE, base);
    NuvUTSControlValue mode("GPAPO-Speaker Mode", 0);
    ASSERT_TRUE(store.GetControl("GPAPO-Speaker Mode", mode));
    EXPECT_STREQ(mode.GetText(), "GPAPO-External Stereo");
    NuvUTSControlValue content("GPAPO-Content Type", 0);
    ASSERT_TRUE(store.GetControl("GPAPO-Content Type", content));
    EXPECT_STREQ(content.GetText(), "GPAPO-Game");
    ASSERT_TRUE(store.SetControl("GPAPO-Speaker Mode", NuvUTSControlValue("GPAPO-Speaker Mode", "GPAPO-Headphone")));
    EXPECT_TRUE(apotest::Read(base, kGlobal + L",9").IsDword(2));
}
