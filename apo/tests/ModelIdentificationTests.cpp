/*
 * Tests how the subsystem ID of an audio codec is turned into a model prefix. FakeCodecProbe
 * supplies a device path and, for known paths, an LCD code; IdentifyModelWithProbe takes the ID
 * from the path, joins its last four characters with the code to a key such as 1A2B_0305, and
 * looks that key up. On the way it records SSID, LCDInfo and Prefix under the sound key, which the
 * tests read back. The model override outlives a single call, so the fixture clears it before and
 * after each test. The tests at the end check the text rules and tables without the registry.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <type_traits>

#include "ApoRegistryFixture.h"
#include "NuvModelIdentification.h"

// The factory-preset loader holds it as a plain function pointer.
static_assert(std::is_same_v<decltype(&IdentifyModel), bool (*)(std::wstring&)>);

namespace
{
const std::wstring kSoundKey = L"Software\\Nuv Labs\\APO\\Nuv Aurel Sound";

// The last part of the path names the interface. The default is the one WantedInterfaceText asks
// for on an HDAUDIO path; another filter stands for a codec that lacks it.
std::wstring CodecPath(const std::wstring& ssid, const std::wstring& filter = L"REARLINEOUTWAVE")
{
    return L"\\\\?\\HDAUDIO#FUNC_01&VEN_10EC&DEV_0269&SUBSYS_" + ssid +
           L"&REV_1000#4&2B1C3D&0&0001#{6994AD04-93EF-11D0-A3CC-00A0C9223196}\\" + filter;
}

// Answers like a machine with one codec: the record it is given, and the LCD
// code for paths in its table.
class FakeCodecProbe : public INuvCodecProbe
{
public:
    bool ProbeCodecDevice(NuvCodecProbeRecord& record) override
    {
        ++probes;
        // The record is filled even when the answer is false, which lets the caller fall back on a
        // path that is not the wanted one.
        record = found;
        return wanted;
    }
    bool KsGetDword(const std::wstring& devicePath, const GUID& propertySet, uint32_t& out) override
    {
        const auto it = lcdByPath.find(devicePath);
        // Answers only for a known path and the LCD property set; a question for another set
        // counts as no answer.
        if (it == lcdByPath.end() || !IsEqualGUID(propertySet, kNuvLcdPropertySet))
            return false;
        out = it->second;
        return true;
    }

    // A codec whose wanted interface has the path of ssid.
    void Codec(const std::wstring& ssid, std::optional<uint32_t> lcd)
    {
        found = NuvCodecProbeRecord{true, CodecPath(ssid), L"HDAUDIO\\FUNC_01&VEN_10EC"};
        wanted = true;
        // Without a code the path stays out of the table, KsGetDword fails, and the code is
        // expected to be recorded as 0xFFFF.
        if (lcd)
            lcdByPath[found.devicePath] = *lcd;
    }

    NuvCodecProbeRecord found;
    bool wanted = false;
    std::map<std::wstring, uint32_t> lcdByPath;
    int probes = 0;
};

class ModelIdentification : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Labs");
        nuv::ScopedRegKey key;
        // The key must be there before a test runs, since identification writes its results only
        // into an existing key.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSoundKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    key.Receive(), nullptr),
                  ERROR_SUCCESS);
        // An empty name means no override.
        SetModelOverride(L"");
    }
    void TearDown() override
    {
        SetModelOverride(L"");
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Labs");
    }

    static std::wstring Text(const std::wstring& name)
    {
        const apotest::Stored stored = apotest::Read(kSoundKey, name);
        // The size check comes first because the last two bytes are indexed below. The returned
        // text is no possible result, so a missing value cannot pass for an empty one.
        if (stored.type != REG_SZ || stored.bytes.size() < 2)
            return L"(missing)";
        // Written with the terminator.
        EXPECT_EQ(stored.bytes[stored.bytes.size() - 1], 0);
        // Two zero bytes form the UTF-16 terminator that the conversion on the next line relies
        // on.
        EXPECT_EQ(stored.bytes[stored.bytes.size() - 2], 0);
        return reinterpret_cast<const wchar_t*>(stored.bytes.data());
    }
    static bool Missing(const std::wstring& name) { return apotest::Read(kSoundKey, name).type == REG_NONE; }

    FakeCodecProbe m_probe;
};
} // namespace

TEST_F(ModelIdentification, FindsThePrefixOfEachRule)
{
    struct Case
    {
        const wchar_t* ssid;
        std::optional<uint32_t> lcd;  // none: the driver does not answer
        const wchar_t* prefix;
        // What the machine reported, even where a row has a fixed code: for ABCD3C4D the prefix
        // ends in 000A while LCDInfo stays 0x0777.
        DWORD lcdInfo;
    };
    // The prefix is usually the key itself but need not be, as "Elm16" shows. Without an answer
    // from the driver the code is 0xFFFF, which still finds a row for 1A2B; for 5E6F the fixed
    // code 14 gives 000E.
    const Case cases[] = {
        // The worked example: subsystem 1A2B, LCD code 0x0305.
        {L"ABCD1A2B", 0x0305, L"1A2B_0305", 0x0305},
        {L"ABCD1A2B", std::nullopt, L"1A2B_FFFF", 0xFFFF},
        // Rows with a fixed LCD code match whatever the machine reports.
        {L"ABCD3C4D", 0x0777, L"3C4D_000A", 0x0777},
        {L"ABCD5E6F", std::nullopt, L"5E6F_000E", 0xFFFF},
        // The first of two rows of one key wins over the second's override.
        {L"ABCD7A8B", 0x0102, L"7A8B_0102", 0x0102},
        {L"ABCD9C0D", 0x0201, L"Elm16", 0x0201},
        // A lower-case path is upper-cased before the key is built.
        {L"abcd1a2b", 0x0305, L"1A2B_0305", 0x0305},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.ssid)));
        FakeCodecProbe probe;
        probe.Codec(c.ssid, c.lcd);
        // An old text in the output must be replaced, not kept or extended.
        std::wstring prefix = L"stale";
        EXPECT_TRUE(IdentifyModelWithProbe(prefix, probe));
        EXPECT_EQ(prefix, c.prefix);
        EXPECT_EQ(Text(L"Prefix"), c.prefix);
        EXPECT_TRUE(apotest::Read(kSoundKey, L"LCDInfo").IsDword(c.lcdInfo));
    }
    // The last row used a lower-case path, so this also shows that the ID is stored in upper case.
    EXPECT_EQ(Text(L"SSID"), L"ABCD1A2B");
}

TEST_F(ModelIdentification, NoMatchingRowStillRecordsTheHardware)
{
    m_probe.Codec(L"ABCD4444", 0x0305);
    std::wstring prefix = L"stale";
    EXPECT_FALSE(IdentifyModelWithProbe(prefix, m_probe));
    // Failure empties the output, while the SSID and the LCD code are still stored, which leaves a
    // trace of the unknown hardware.
    EXPECT_EQ(prefix, L"");
    EXPECT_EQ(Text(L"SSID"), L"ABCD4444");
    EXPECT_TRUE(apotest::Read(kSoundKey, L"LCDInfo").IsDword(0x0305));
    EXPECT_TRUE(Missing(L"Prefix"));
}

TEST_F(ModelIdentification, ModelOverrideTakesTheTablesValues)
{
    // No row matches this hardware, so a success below can come only from the override, which
    // replaces both the ID and the LCD code.
    m_probe.Codec(L"FFFF9999", 0x0007);
    SetModelOverride(L"Placeholder-Alder14");
    std::wstring prefix;
    EXPECT_TRUE(IdentifyModelWithProbe(prefix, m_probe));
    EXPECT_EQ(prefix, L"1A2B_0305");
    EXPECT_EQ(Text(L"SSID"), L"ABCD1A2B");
    EXPECT_TRUE(apotest::Read(kSoundKey, L"LCDInfo").IsDword(0x0305));

    // Names compare exactly: another case is no model of the table.
    SetModelOverride(L"placeholder-alder14");
    // With an unknown name the hardware counts again: FFFF9999 and code 7 are recorded in place of
    // the table's values, and no row matches.
    EXPECT_FALSE(IdentifyModelWithProbe(prefix, m_probe));
    EXPECT_EQ(Text(L"SSID"), L"FFFF9999");
    EXPECT_TRUE(apotest::Read(kSoundKey, L"LCDInfo").IsDword(0x0007));
}

TEST_F(ModelIdentification, WithoutACodecNothingIsWritten)
{
    // The probe keeps its default record without a codec. A valid override does not make up for
    // that: the probe is still asked once, and its failure ends the identification.
    SetModelOverride(L"Placeholder-Alder14");
    std::wstring prefix = L"stale";
    EXPECT_FALSE(IdentifyModelWithProbe(prefix, m_probe));
    EXPECT_EQ(prefix, L"");
    EXPECT_EQ(m_probe.probes, 1);

    // Wine has no kernel-streaming devices: the machine's own probe finds none.
    EXPECT_FALSE(IdentifyModel(prefix));
    EXPECT_TRUE(Missing(L"LCDInfo"));
    EXPECT_TRUE(Missing(L"SSID"));
    EXPECT_TRUE(Missing(L"Prefix"));
}

TEST_F(ModelIdentification, WithoutTheWantedInterfaceTheLastPathIsUsed)
{
    m_probe.found = NuvCodecProbeRecord{true, CodecPath(L"ABCD1A2B", L"TOPOLOGY"), L"HDAUDIO\\FUNC_01"};
    m_probe.wanted = false;
    std::wstring prefix;
    EXPECT_TRUE(IdentifyModelWithProbe(prefix, m_probe));
    // The path has no entry in the LCD table, so the key ends in FFFF; the ID is still taken from
    // the TOPOLOGY path.
    EXPECT_EQ(prefix, L"1A2B_FFFF");
    EXPECT_EQ(Text(L"SSID"), L"ABCD1A2B");
}

TEST_F(ModelIdentification, AMissingSoundKeyIsNeitherCreatedNorWritten)
{
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSoundKey.c_str());
    m_probe.Codec(L"ABCD1A2B", 0x0305);
    std::wstring prefix;
    // Storing is a side effect: without the key the caller still gets its prefix and a true
    // result.
    EXPECT_TRUE(IdentifyModelWithProbe(prefix, m_probe));
    EXPECT_EQ(prefix, L"1A2B_0305");
    EXPECT_FALSE(apotest::KeyExists(kSoundKey));
}

TEST(ModelIdentificationRules, CodecNamesInterfacesAndSubsystemIds)
{
    EXPECT_TRUE(IsCustomerCodecName(L"Pellar High Definition Audio"));
    // The comparison ignores case; this name is accepted entirely in lower case.
    EXPECT_TRUE(IsCustomerCodecName(L"calvix audio"));
    EXPECT_FALSE(IsCustomerCodecName(L"Generic USB Audio"));
    EXPECT_FALSE(IsCustomerCodecName(L"<Unknown Device>"));

    EXPECT_STREQ(WantedInterfaceText(L"\\\\?\\HDAUDIO#AZALIA&SUBSYS_ABCD1A2B\\WAVE"), L"REARLINEOUTWAVE");
    EXPECT_STREQ(WantedInterfaceText(L"\\\\?\\PCI#VEN_1102\\WAVE"), L"WAVE");

    // The ID follows "SUBSYS_" and runs to the next "&" or to the end of the path. It comes back
    // in upper case, may be shorter than eight characters, and is empty when the underscore is
    // missing, as in NOSUBSYSTEM.
    const struct
    {
        const wchar_t* path;
        const wchar_t* id;
    } ids[] = {
        {L"X#SUBSYS_ABCD1A2B&REV_1000", L"ABCD1A2B"},
        {L"x#subsys_abcd1a2b", L"ABCD1A2B"},
        {L"X#SUBSYS_1A2B", L"1A2B"},
        {L"X#NOSUBSYSTEM", L""},
    };
    for (const auto& id : ids)
        EXPECT_EQ(GetSubsystemId(NuvCodecProbeRecord{true, id.path, L""}), id.id) << testing::PrintToString(std::wstring(id.path));
}

TEST(ModelIdentificationRules, TablesKeepTheirShape)
{
    BuildModelTable();
    // An empty table would let the loop below pass without checking a row.
    ASSERT_FALSE(GetModelTable().empty());
    for (const NuvModelTableRow& row : GetModelTable())
        EXPECT_EQ(std::wcslen(row.subsystemIdText), 8u) << testing::PrintToString(std::wstring(row.modelName));
    for (const NuvModelCodeRow& row : GetModelCodeTable())
    {
        const std::wstring key = row.key;
        // Four characters of the subsystem ID, an underscore and four hexadecimal digits of the
        // LCD code, as in 1A2B_0305; a key of another shape could not equal one built from the
        // hardware.
        EXPECT_EQ(key.size(), 9u);
        EXPECT_EQ(key[4], L'_');
        // 10 and 14 are the fixed codes seen above as 000A and 000E; -1 is left for rows without
        // one.
        EXPECT_TRUE(row.lcdOverride == -1 || row.lcdOverride == 10 || row.lcdOverride == 14);
    }
}
