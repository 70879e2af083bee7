/*
 * Checks how LoadFactoryPresets picks a preset file, what it puts into the store and what it
 * records about the choice. The choice is steered through global state (TuningFilePath, the
 * edition key's VENDOR_MODEL, the model prefix, the program folder), and the outcome is read from
 * the return value, the store, the status key and KorviaConfigurationFlag. The fixture places the
 * preset files and the status key before each test, so a test sets what steers the choice, loads,
 * and compares. Presets are compared as ordered "name=i:value" lines, so a changed order of
 * controls fails as well as a changed value.
 */
#include <gtest/gtest.h>

#include "NuvKeyOwners.h"
#include "NuvScopedSeam.h"
#include "NuvTrustedKey.h"
#include "TuningTestSupport.h"

using namespace tuningtest;

namespace
{
class FactoryPresets : public TuningTest
{
protected:
    FactoryPresets()
    {
        // A file that a case expects to load must be in this list. presets_Zz9.xml is not, and
        // that is what makes the MissingModelFile case fail to load.
        for (const wchar_t* name : {L"presets_Qx7.xml", L"presets_KorviaNB.xml", L"presets_Korvia_1A2B_0305.xml",
                                    L"presets_Notebook.xml", L"presets_NotebookAmhd.xml",
                                    L"presets_NotebookZyrahd.xml", L"tuning_broken.xml"})
            CopyFixture(name, m_folder.Path());
        // Made by the installer's provisioning; the loader never creates it.
        ProvideStatusKey();
    }

    static void ProvideStatusKey()
    {
        // Read access is enough because only the key's existence matters here. No values are
        // written, so a test can tell a recorded result from one that was never recorded.
        nuv::ScopedRegKey key;
        EXPECT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kStatusKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_READ, nullptr, key.Receive(), nullptr),
                  ERROR_SUCCESS);
    }

    // Reads "<missing>" when the value was never written, which differs from a recorded path.
    std::wstring PresetPath() const { return ReadText(kStatusKey, L"PresetPath"); }
    // A value that is not there reads as -1; the wide return type keeps that apart from every
    // DWORD, so a recorded 0 is not mistaken for nothing recorded.
    long long PresetLoaded() const { return ReadDword(kStatusKey, L"PresetLoaded"); }

    NuvSettingsManager m_store;
};

// One row of the choice test: the inputs first, then the expected outcome. For the model, null and
// empty differ: null leaves the edition key alone, empty stores an empty VENDOR_MODEL.
struct ChoiceCase
{
    const char* title;
    const wchar_t* tuningFile; // in the program folder; null for none
    const wchar_t* model;      // VENDOR_MODEL; null for no edition key
    const wchar_t* prefix;     // what the model identification answers
    bool flagBefore;
    bool loaded;
    // A file that was chosen but could not be loaded is still recorded, so this can be set while
    // loaded is false, as in MissingModelFile.
    const wchar_t* presetPath; // in the program folder; null for not written
    bool flagAfter;
};

// The rows show the precedence. TuningFilePath wins even over a customer model with a known
// prefix. For KorviaNB, in any letter case, the prefix 1A2B_0305 leads to
// presets_Korvia_1A2B_0305.xml; with 9999_FFFF, which has no such file, or with an empty prefix,
// presets_KorviaNB.xml is used instead. A model name that would leave the folder gives neither a
// file nor a recorded path.
const ChoiceCase kChoiceCases[] = {
    {"TuningFile", L"presets_Qx7.xml", L"KorviaNB", L"1A2B_0305", false, true, L"presets_Qx7.xml", false},
    {"ModelFile", nullptr, L"Qx7", L"", false, true, L"presets_Qx7.xml", false},
    // The customer's file clears the flag through its "CONFIG-Korvia" = 0.
    {"CustomerModelFile", nullptr, L"KORVIAnb", L"1A2B_0305", false, true, L"presets_Korvia_1A2B_0305.xml", false},
    {"CustomerWithoutModelFile", nullptr, L"KorviaNB", L"9999_FFFF", false, true, L"presets_KorviaNB.xml", true},
    {"CustomerModelUnknown", nullptr, L"KorviaNB", L"", false, true, L"presets_KorviaNB.xml", true},
    {"NoEditionKey", nullptr, nullptr, L"", true, false, nullptr, true},
    {"EmptyModel", nullptr, L"", L"", false, false, nullptr, false},
    {"ModelLeavingTheFolder", nullptr, L"..\\x", L"", false, false, nullptr, false},
    {"ModelWithDrive", nullptr, L"C:Qx7", L"", false, false, nullptr, false},
    {"MissingModelFile", nullptr, L"Zz9", L"", false, false, L"presets_Zz9.xml", false},
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    *out << c.title;
}

class FactoryFileChoice : public FactoryPresets, public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(FactoryFileChoice, RecordsTheChosenFileAndTheCustomerFlag)
{
    const ChoiceCase& c = GetParam();
    if (c.tuningFile)
        TuningFilePath = m_folder.File(c.tuningFile);
    if (c.model)
        SetModel(c.model);
    ModelPrefix() = c.prefix;
    KorviaConfigurationFlag = c.flagBefore;

    EXPECT_EQ(LoadFactoryPresets(m_store), c.loaded);
    EXPECT_EQ(PresetLoaded(), c.loaded ? 1 : 0);
    EXPECT_EQ(PresetPath(), c.presetPath ? m_folder.File(c.presetPath) : L"<missing>");
    EXPECT_EQ(KorviaConfigurationFlag, c.flagAfter);
    EXPECT_EQ(m_store.Presets().empty(), !c.loaded);
}

// The title becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Files, FactoryFileChoice, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(FactoryPresets, WithoutTheStatusKeyNothingIsCreatedAndTheLoadWorks)
{
    // The fixture's constructor has just made the key, so it must go before the first load.
    DeleteKey(kStatusKey);
    SetModel(L"Qx7");
    EXPECT_TRUE(LoadFactoryPresets(m_store));
    EXPECT_EQ(Names(m_store), (Lines{"Internal_Music_Default", "External_Movie_Default"}));
    EXPECT_FALSE(KeyExists(kStatusKey));

    // The tuning file's failure is handled as ever.
    TuningFilePath = m_folder.File(L"tuning_broken.xml");
    EXPECT_FALSE(LoadFactoryPresets(m_store));
    EXPECT_TRUE(TuningFilePath.empty());
    EXPECT_FALSE(KeyExists(kStatusKey));
}

TEST_F(FactoryPresets, NoFileLeavesTheStoreUntouched)
{
    // A preset put in beforehand shows that a load that finds no file returns before it clears or
    // replaces anything.
    m_store.SetPreset("Kept", nullptr, true);
    EXPECT_FALSE(LoadFactoryPresets(m_store));
    EXPECT_EQ(Names(m_store), (Lines{"Kept"}));
}

TEST_F(FactoryPresets, ModelValueMustBeATerminatedString)
{
    // The loader finds the edition key through this global. It is set by hand here because the
    // test writes VENDOR_MODEL itself, with chosen types and lengths.
    EditionRegistryKey = kEditionKey;
    // Windows (and Wine) add the terminator a writer forgot to count when the
    // character after the data is one; here it is not.
    const wchar_t unterminated[] = {L'Q', L'x', L'7', L'!'};
    // Only the first three characters (6 bytes) are stored, so the data ends without a terminator
    // and the character after it is '!'.
    ASSERT_TRUE(SetValue(kEditionKey, L"VENDOR_MODEL", REG_SZ, unterminated, 3 * sizeof(wchar_t)));
    EXPECT_FALSE(LoadFactoryPresets(m_store));

    ASSERT_TRUE(SetDword(kEditionKey, L"VENDOR_MODEL", 7));
    EXPECT_FALSE(LoadFactoryPresets(m_store));

    // REG_EXPAND_SZ is taken as it stands.
    ASSERT_TRUE(SetText(kEditionKey, L"VENDOR_MODEL", L"Qx7", REG_EXPAND_SZ));
    EXPECT_TRUE(LoadFactoryPresets(m_store));
    EXPECT_EQ(PresetPath(), m_folder.File(L"presets_Qx7.xml"));
}

TEST_F(FactoryPresets, BrokenTuningFileIsForgottenAndTheModelFileTakesOver)
{
    SetModel(L"Qx7");
    TuningFilePath = m_folder.File(L"tuning_broken.xml");
    // The failing call does not go on to the model file: it records the broken path, empties
    // TuningFilePath and returns false. Only the next call, finding no tuning path, reaches
    // presets_Qx7.xml.
    EXPECT_FALSE(LoadFactoryPresets(m_store));
    EXPECT_EQ(PresetLoaded(), 0);
    EXPECT_EQ(PresetPath(), m_folder.File(L"tuning_broken.xml"));
    EXPECT_TRUE(TuningFilePath.empty());
    EXPECT_TRUE(m_store.Presets().empty());

    EXPECT_TRUE(LoadFactoryPresets(m_store));
    EXPECT_EQ(PresetLoaded(), 1);
    EXPECT_EQ(PresetPath(), m_folder.File(L"presets_Qx7.xml"));
    EXPECT_EQ(Names(m_store), (Lines{"Internal_Music_Default", "External_Movie_Default"}));
}

TEST_F(FactoryPresets, OverLongPathsCountAsFilesThatCannotBeLoaded)
{
    // 3 + 260 + 4 = 267 characters, more than a MAX_PATH buffer holds.
    TuningFilePath = L"C:\\" + std::wstring(260, L'a') + L".xml";
    EXPECT_FALSE(LoadFactoryPresets(m_store));
    EXPECT_EQ(PresetLoaded(), 0);
    EXPECT_TRUE(TuningFilePath.empty());

    // "presets_" and ".xml" around 250 characters make 262, too long even before the program
    // folder is added.
    SetModel(std::wstring(250, L'q'));
    EXPECT_FALSE(LoadFactoryPresets(m_store));
    EXPECT_EQ(PresetLoaded(), 0);
}

TEST_F(FactoryPresets, NoProgramFolderNoFile)
{
    SetModel(L"Qx7");
    ProgramFolder().clear();
    EXPECT_FALSE(LoadFactoryPresets(m_store));
    EXPECT_EQ(PresetLoaded(), 0);
    // Without a folder no path can be built, so only the failure is recorded, unlike a missing
    // model file, whose path is recorded too.
    EXPECT_EQ(PresetPath(), L"<missing>");
}

TEST_F(FactoryPresets, NotebookBecomesTheThreeInternalPresets)
{
    TuningFilePath = m_folder.File(L"presets_Notebook.xml");
    ASSERT_TRUE(LoadFactoryPresets(m_store));
    EXPECT_EQ(Names(m_store), (Lines{"Internal_Movie_Default", "Internal_Game_Default", "Internal_Music_Default"}));
    // Movie and Game both end up with exactly these controls. Music carries them as well, followed
    // by a ZYRAHD set with the same limiter and Basquo values and two PEAKRA volume controls.
    const Lines normalised{"AMHD-Process Enable=i:1", "AMHD-Limiter Enable=i:0", "AMHD-Limiter Level=i:0",
                           "AMHD-Basquo Level=i:40", "PEAKRA-Process Enable=i:0", "LVW-Process Enable=i:0"};
    EXPECT_EQ(Preset(m_store, "Internal_Movie_Default"), normalised);
    EXPECT_EQ(Preset(m_store, "Internal_Game_Default"), normalised);
    EXPECT_EQ(Preset(m_store, "Internal_Music_Default"),
              (Lines{"AMHD-Process Enable=i:1", "AMHD-Limiter Enable=i:0", "AMHD-Limiter Level=i:0",
                     "AMHD-Basquo Level=i:40", "PEAKRA-Process Enable=i:0", "LVW-Process Enable=i:0",
                     "ZYRAHD-Process Enable=i:1", "ZYRAHD-Limiter Enable=i:0", "ZYRAHD-Limiter Level=i:0",
                     "ZYRAHD-Basquo Level=i:40", "PEAKRA-Volume Control Noise Manager Enable=i:0",
                     "PEAKRA-Volume Control Max Gain=i:6400"}));
}

TEST_F(FactoryPresets, NotebookAmhdGivesMovieAndGameOnly)
{
    TuningFilePath = m_folder.File(L"presets_NotebookAmhd.xml");
    ASSERT_TRUE(LoadFactoryPresets(m_store));
    // The internal targets are not a fixed set of three: this file yields no
    // Internal_Music_Default at all.
    EXPECT_EQ(Names(m_store), (Lines{"Internal_Movie_Default", "Internal_Game_Default"}));
    EXPECT_EQ(Preset(m_store, "Internal_Movie_Default"), Preset(m_store, "Internal_Game_Default"));
    EXPECT_EQ(Preset(m_store, "Internal_Movie_Default"),
              (Lines{"AMHD-Process Enable=i:1", "AMHD-Speechlift Enable=i:1", "AMHD-Speechlift Level=i:30",
                     "PEAKRA-Process Enable=i:0", "LVW-Process Enable=i:0"}));
}

TEST_F(FactoryPresets, LaterLegacyPresetOverwritesTheSharedTarget)
{
    TuningFilePath = m_folder.File(L"presets_NotebookZyrahd.xml");
    ASSERT_TRUE(LoadFactoryPresets(m_store));
    // Each target is listed once, although more than one legacy preset writes to the shared one;
    // the values of the later preset stand.
    EXPECT_EQ(Names(m_store), (Lines{"Internal_Movie_Default", "Internal_Game_Default", "Internal_Music_Default"}));
    EXPECT_EQ(Preset(m_store, "Internal_Music_Default"),
              (Lines{"AMHD-Process Enable=i:1", "AMHD-Basquo Level=i:90", "ZYRAHD-Process Enable=i:1",
                     "ZYRAHD-Basquo Level=i:90", "PEAKRA-Process Enable=i:0", "LVW-Process Enable=i:0"}));
}

TEST_F(FactoryPresets, OtherPresetsGetTheVersionRule)
{
    // Puts 2 into the upper 16 bits (0x20000). It must be set before the load, whose result
    // already carries PEAKRA-Version.
    ApoProductVersion = 2u << 16;
    TuningFilePath = m_folder.File(L"presets_Qx7.xml");
    ASSERT_TRUE(LoadFactoryPresets(m_store));
    EXPECT_EQ(Preset(m_store, "External_Movie_Default"),
              (Lines{"AURGLOB-Global Enable=i:1", "AMHD-Basquo Level=i:35", "PEAKRA-Version=i:6"}));
}

TEST(KorviaPresetFileName, IsFoundInAnyLetterCase)
{
    EXPECT_TRUE(IsKorviaPresetFileName(L"\\presets_korviaNB.xml"));
    EXPECT_TRUE(IsKorviaPresetFileName(L"\\PRESETS_KORVIA_1A2B.xml"));
    EXPECT_FALSE(IsKorviaPresetFileName(L"\\presets_Qx7.xml"));
    // A space in place of the underscore is enough to refuse the name.
    EXPECT_FALSE(IsKorviaPresetFileName(L"\\presets Korvia.xml"));
}
} // namespace

TEST_F(FactoryPresets, AModelInAKeyNoAdministratorOwnsNamesNoFile)
{
    // The root lets users create keys: a user could make the edition key
    // before the installer does, and name a file of its choosing.
    SetModel(L"Qx7");
    // An owner that cannot be read counts the same as an ordinary user: the model is ignored and
    // no path is recorded.
    for (const NuvKeyOwnerReader owner : {&nuv::testing::OwnedByUser, &nuv::testing::OwnerUnreadable})
    {
        const nuv::testing::ScopedSeam owners(&SetKeyOwnerReaderForTesting, owner);
        EXPECT_FALSE(LoadFactoryPresets(m_store));
        EXPECT_EQ(PresetPath(), L"<missing>");
    }
    // The seam ended with the loop, so the same key now loads; the owner alone made the
    // difference.
    EXPECT_TRUE(LoadFactoryPresets(m_store));
    EXPECT_EQ(PresetPath(), m_folder.File(L"presets_Qx7.xml"));
}

namespace
{
// Answers as a standard user's process would, whatever rights the test itself runs with.
bool NotElevated()
{
    return false;
}
} // namespace

TEST_F(FactoryPresets, TheStatusIsNeverWrittenThroughALink)
{
    // The status key a link, laid by a user before the installer made the
    // key, to one only administrators may write.
    const std::wstring target = L"Software\\Nuv Tests\\Status target";
    ASSERT_TRUE(SetDword(target, L"Kept", 1));
    // The fixture's real key has to go first to free the name for the link.
    DeleteKey(kStatusKey);
    ASSERT_TRUE(nuv::testing::MakeRegistryLink(HKEY_LOCAL_MACHINE, kStatusKey,
                                               nuv::testing::RegistryNtPath(HKEY_LOCAL_MACHINE, target)));
    struct LinkGoesFirst
    {
        // Runs before the fixture is torn down, also when an assertion leaves the test early. The
        // result is ignored because the elevated load below normally has replaced the link
        // already.
        ~LinkGoesFirst() { (void)nuv::testing::DeleteRegistryLink(HKEY_LOCAL_MACHINE, kStatusKey); }
    } cleanup;
    TuningFilePath = m_folder.File(L"presets_Qx7.xml");
    {
        // A standard user's panel leaves the link and writes nothing.
        const nuv::testing::ScopedSeam user(&SetElevationReaderForTesting, &NotElevated);
        // Recording the status is no condition for loading: the presets arrive although nothing
        // could be written.
        EXPECT_TRUE(LoadFactoryPresets(m_store));
        EXPECT_TRUE(nuv::testing::IsRegistryLink(HKEY_LOCAL_MACHINE, kStatusKey));
    }
    EXPECT_EQ(ReadDword(target, L"PresetLoaded"), -1);
    // An elevated one puts a real key in its place.
    TuningFilePath = m_folder.File(L"presets_Qx7.xml");
    // Outside the seam's scope the process's own rights count, and the test relies on their being
    // elevated.
    EXPECT_TRUE(LoadFactoryPresets(m_store));
    EXPECT_FALSE(nuv::testing::IsRegistryLink(HKEY_LOCAL_MACHINE, kStatusKey));
    EXPECT_EQ(PresetLoaded(), 1);
    // Still -1: the new values went into the real key and not through the link to its former
    // target.
    EXPECT_EQ(ReadDword(target, L"PresetLoaded"), -1);
    EXPECT_EQ(ReadText(target, L"PresetPath"), L"<missing>");
}
