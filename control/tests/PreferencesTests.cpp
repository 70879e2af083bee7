/*
 * Checks where user preferences are stored, how integers, texts and the default device read back,
 * and what happens without a usable folder or in read-only mode. The fixture replaces the lookup
 * of local application data with a scratch folder and counts the calls. Configure then names the
 * INI file and subfolder, and until it has run there is no user preferences object. Reads and
 * writes go through that object, and some tests look at the disk or the INI directly to confirm
 * what was or was not written.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "NuvAurelPreferences.h"
#include "NuvPresetStore.h"
#include "NuvScratchFolder.h"
#include "PresetTestSupport.h"

using nuv::testing::ScratchFolder;

namespace
{
// Preferences whose local application data is a scratch folder, never the
// profile of whoever runs the tests.
class Preferences : public ::testing::Test
{
protected:
    Preferences()
    {
        // The lookup captures this and uses the fixture's members when it is called, not when it
        // is set. It sits in the constructor body, where m_lookups is already initialized although
        // it is declared last.
        m_preferences.SetLocalAppDataLookup([this](std::wstring& folder) {
            ++m_lookups;
            folder = m_localAppData.Path();
            return true;
        });
    }

    // Configures the preferences and returns the object this creates; before Configure the pointer
    // is null. Calling it again configures anew, which the read-only test uses to have a changed
    // INI read.
    NuvUserPreferences& ConfiguredSound()
    {
        m_preferences.Configure(L"Nuv Aurel Sound APO.ini", L"\\Nuv Labs\\Nuv Aurel Sound", nullptr);
        return *m_preferences.GetUserPreferences();
    }

    // Declared before m_preferences so that it is destroyed after it: members go in reverse order,
    // and the lookup refers to this folder.
    ScratchFolder m_localAppData{L"prefs"};
    NuvAurelPreferences m_preferences;
    int m_lookups = 0;
};
} // namespace

TEST_F(Preferences, EveryEditionAndBackEndGetsItsIniPath)
{
    for (const NuvPreferenceEdition& edition : kNuvPreferenceEditions)
    {
        for (const wchar_t* iniFile : {edition.apoIniFile, edition.kernelIniFile})
        {
            // The same object is configured over and over, so each call has to replace the path
            // left by the one before.
            m_preferences.Configure(iniFile, edition.subFolder, nullptr);
            ASSERT_NE(m_preferences.GetUserPreferences(), nullptr);
            // subFolder begins with its own backslash, so it is appended without a separator.
            const std::wstring folder = m_localAppData.Path() + edition.subFolder;
            EXPECT_EQ(m_preferences.GetUserPreferences()->GetFilePath(), folder + L"\\" + iniFile);
            EXPECT_TRUE(std::filesystem::is_directory(folder)) << WideToUtf8(folder);
        }
    }
    EXPECT_EQ(m_localAppData.Entries(), std::vector<std::wstring>{L"Nuv Labs"});
}

TEST_F(Preferences, IntegersAndTheDeviceRoundTrip)
{
    NuvUserPreferences& user = ConfiguredSound();
    int value = 0;
    // A missing integer still returns true and yields the default, here 5. GetDefaultDevice
    // likewise returns true with an empty name, while GetText reports a missing key with false.
    EXPECT_TRUE(user.GetInt(kPrefAppWindowX, value, 5));
    EXPECT_EQ(value, 5);
    std::wstring device = L"stale";
    EXPECT_TRUE(user.GetDefaultDevice(device));
    EXPECT_EQ(device, L"");

    user.SetInt(kPrefAppWindowX, -1);
    user.SetInt(L"SEL_MUSIC_INT", 3);
    // The default differs from the stored -1, so a negative number that failed to read would show
    // up as 5.
    EXPECT_TRUE(user.GetInt(kPrefAppWindowX, value, 5));
    EXPECT_EQ(value, -1);
    user.GetInt(L"SEL_MUSIC_INT", value, -1);
    EXPECT_EQ(value, 3);

    // Kernel device ids are interface paths; the longest kept is 1024 characters.
    std::wstring id = L"\\\\?\\hdaudio#func_01&ven_10ec";
    // Pads the id to exactly the longest length kept, so a buffer without room for the terminator
    // would cut its last character.
    id.resize(1024, L'x');
    user.SetDefaultDevice(id);
    EXPECT_TRUE(user.GetDefaultDevice(device));
    EXPECT_EQ(device, id);

    // Reads the file through the Windows call instead of the class, which pins the section name
    // GENERAL and the plain decimal form.
    wchar_t text[16] = {};
    ::GetPrivateProfileStringW(L"GENERAL", kPrefAppWindowX, L"", text, 16, user.GetFilePath().c_str());
    EXPECT_STREQ(text, L"-1");
}

// A text the reader cannot tell whole is no text: a missing key and one cut
// at the bound both read as none, an empty one as empty.
TEST_F(Preferences, TextsReadBackWholeOrNotAtAll)
{
    NuvUserPreferences& user = ConfiguredSound();
    std::wstring text = L"stale";
    EXPECT_FALSE(user.GetText(kPrefStandbyHeldEndpoints, text, 8));
    EXPECT_EQ(text, L"");
    // The limit of 8 counts characters without the terminator: "12345678" fits and is read, while
    // "123456789" is one too long and gives false and an empty text, not its first eight
    // characters.
    const struct
    {
        const wchar_t* written;
        bool read;
        const wchar_t* expected;
    } cases[] = {
        {L"", true, L""},
        {L"{A}=1", true, L"{A}=1"},
        {L"12345678", true, L"12345678"},
        {L"123456789", false, L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "written " << c.written);
        user.SetText(kPrefStandbyHeldEndpoints, c.written);
        // Refilled for each case, so an empty result must come from this call and not from the
        // previous one.
        text = L"stale";
        EXPECT_EQ(user.GetText(kPrefStandbyHeldEndpoints, text, 8), c.read);
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(Preferences, UserPreferencesAppearWithConfigure)
{
    EXPECT_EQ(m_preferences.GetUserPreferences(), nullptr);
    ConfiguredSound();
    EXPECT_NE(m_preferences.GetUserPreferences(), nullptr);

    // Instance() is a shared object, separate from the fixture's m_preferences, so configuring the
    // latter gives it no user preferences.
    NuvAurelPreferences::ResetForTesting();
    EXPECT_EQ(NuvAurelPreferences::Instance().GetUserPreferences(), nullptr);
}

TEST_F(Preferences, FolderBeforeConfigureIsLocalAppDataItself)
{
    std::wstring folder;
    EXPECT_TRUE(m_preferences.GetFolder(folder));
    EXPECT_EQ(folder, m_localAppData.Path());
    EXPECT_TRUE(m_localAppData.Entries().empty());
    // Computed once and kept.
    m_preferences.GetFolder(folder);
    EXPECT_EQ(m_lookups, 1);
}

TEST_F(Preferences, NoLocalAppDataGivesDefaultsAndWritesNowhere)
{
    bool available = false;
    // Replaces the fixture's lookup. It holds a reference to the local variable available, so
    // m_preferences must not look up the folder after this test body ends.
    m_preferences.SetLocalAppDataLookup([&](std::wstring& folder) {
        ++m_lookups;
        if (available)
            folder = m_localAppData.Path();
        return available;
    });
    std::wstring folder = L"stale";
    EXPECT_FALSE(m_preferences.GetFolder(folder));
    EXPECT_EQ(folder, L"");

    NuvUserPreferences& user = ConfiguredSound();
    EXPECT_EQ(user.GetFilePath(), L"");
    // With an empty path the setters drop their values: 0 is set here, yet the read below returns
    // its default of 1.
    user.SetInt(kPrefShowDevSelect, 0);
    user.SetDefaultDevice(L"{0.0.0.00000000}");
    int value = 0;
    user.GetInt(kPrefShowDevSelect, value, 1);
    EXPECT_EQ(value, 1);
    std::wstring device;
    user.GetDefaultDevice(device);
    EXPECT_EQ(device, L"");
    // An empty file name would have sent the writes to win.ini.
    EXPECT_EQ(::GetProfileIntW(L"GENERAL", kPrefShowDevSelect, 7), 7u);
    EXPECT_TRUE(m_localAppData.Entries().empty());

    // The folder is asked for again at the next call.
    const int before = m_lookups;
    // A failed lookup is not kept, unlike a successful one. The count is compared with its value
    // just before, because the calls above have already made lookups of their own. The folder now
    // includes the subfolder, as Configure has run.
    available = true;
    EXPECT_TRUE(m_preferences.GetFolder(folder));
    EXPECT_EQ(m_lookups, before + 1);
    EXPECT_EQ(folder, m_localAppData.Path() + L"\\Nuv Labs\\Nuv Aurel Sound");
}

TEST_F(Preferences, NonAsciiProfileFolderHoldsTheIniAndPresetFiles)
{
    m_preferences.Configure(L"Nuv Aurel Sound.ini", L"\\Pr\u00fcfung \u6f22", nullptr);
    NuvUserPreferences& user = *m_preferences.GetUserPreferences();
    user.SetInt(kPrefStandbyShowState, 0);
    int value = 1;
    user.GetInt(kPrefStandbyShowState, value, 1);
    EXPECT_EQ(value, 0);

    std::wstring folder;
    ASSERT_TRUE(m_preferences.GetFolder(folder));
    // The preset file takes a narrow path, so the folder is passed as UTF-8. Reading those bytes
    // in the ANSI code page would name a different folder, which the save and reload would expose.
    const std::string presetPath = WideToUtf8(folder + L"\\{00000000-0000-0000-0000-000000000000}.xml");
    NuvXMLPresetFile store;
    ASSERT_TRUE(store.Load(FixturePath("golden.xml")));
    ASSERT_TRUE(store.Save(presetPath));
    NuvXMLPresetFile reread;
    ASSERT_TRUE(reread.Load(presetPath));
    EXPECT_EQ(FormatPresetList(reread.Presets()), ReadFixture(L"golden.xml"));
    EXPECT_EQ(std::filesystem::path(folder).filename().wstring(), L"Pr\u00fcfung \u6f22");
}

// Read-only, for a start that runs elevated over the user's profile: no
// folder is made, the INI is read once into a copy by the profile rules, and
// nothing is written back.
TEST_F(Preferences, ReadOnlyReadsACopyOfTheIniAndWritesNothing)
{
    // Set before Configure, because in the normal mode the calls that follow would create the
    // folder.
    m_preferences.SetReadOnly(true);
    ConfiguredSound();
    std::wstring folder;
    ASSERT_TRUE(m_preferences.GetFolder(folder));
    EXPECT_TRUE(m_localAppData.Entries().empty()) << "the folder was made";

    const std::wstring ini = folder + L"\\Nuv Aurel Sound APO.ini";
    // Holds the traps of the format. The 9 belongs to another section; section and key match
    // despite case and blanks; the first of the two matching keys wins, so SEL_MUSIC_INT is 3 and
    // not 8. Quotes and leading blanks are not part of a value.
    const std::wstring utf16 = L"\xFEFF[other]\r\nSEL_MUSIC_INT=9\r\n[ general ]\r\n sel_music_int = 3 \r\n"
                               L"SEL_MUSIC_INT=8\r\nSTANDBY_ENABLE_ENDPOINT=\"{0.0.0.00000000}.{a}\"\r\n"
                               L"Default_Device=  {0.0.0.00000000}.{b}\r\nNegative=-4\r\nWord=on\r\nEmpty=\r\n";
    const struct
    {
        const char* what;
        std::string bytes;
    } files[] = {
        {"ANSI", "[other]\r\nSEL_MUSIC_INT=9\r\n[ general ]\r\n sel_music_int = 3 \r\nSEL_MUSIC_INT=8\r\n"
                 "STANDBY_ENABLE_ENDPOINT=\"{0.0.0.00000000}.{a}\"\r\nDefault_Device=  {0.0.0.00000000}.{b}\r\n"
                 "Negative=-4\r\nWord=on\r\nEmpty=\r\n"},
        {"UTF-16", std::string(reinterpret_cast<const char*>(utf16.data()), utf16.size() * sizeof(wchar_t))},
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.what);
        std::error_code made;
        // The test makes the folder itself, as read-only preferences do not. A failure here is
        // caught by the write that follows.
        std::filesystem::create_directories(std::filesystem::path(folder), made);
        ASSERT_TRUE(nuv::WriteFileAtomically(ini, file.bytes));
        NuvUserPreferences& user = ConfiguredSound();
        EXPECT_EQ(user.GetFilePath(), L"") << "a path would let callers write";
        // Removing the file after the preferences were configured proves that the reads below come
        // from the copy in memory.
        ASSERT_TRUE(::DeleteFileW(ini.c_str()));

        int value = 0;
        user.GetInt(L"SEL_MUSIC_INT", value, -1);
        EXPECT_EQ(value, 3);
        user.GetInt(L"Negative", value, 1);
        EXPECT_EQ(value, -4);
        user.GetInt(L"Word", value, 1);
        // A value that is present but not a number reads as 0, not as the default 1. An empty
        // value does give the default, as a missing key does.
        EXPECT_EQ(value, 0);
        user.GetInt(L"Empty", value, 5);
        EXPECT_EQ(value, 5);
        user.GetInt(L"Missing", value, 6);
        EXPECT_EQ(value, 6);
        std::wstring text;
        EXPECT_TRUE(user.GetText(kPrefStandbyEnableEndpoint, text, 64));
        EXPECT_EQ(text, L"{0.0.0.00000000}.{a}");
        // The text has 20 characters, so it fits a limit of 64 but not one of 8.
        EXPECT_FALSE(user.GetText(kPrefStandbyEnableEndpoint, text, 8)) << "a cut text reads as none";
        EXPECT_FALSE(user.GetText(L"Missing", text, 64));
        user.GetDefaultDevice(text);
        EXPECT_EQ(text, L"{0.0.0.00000000}.{b}");

        // The setters must leave both the disk and the copy alone: the file is not created again,
        // and SEL_MUSIC_INT still reads 3 after being set to 1.
        user.SetInt(L"SEL_MUSIC_INT", 1);
        user.SetText(L"Word", L"off");
        user.SetDefaultDevice(L"{c}");
        EXPECT_FALSE(nuv::testing::FileExists(ini)) << "a write reached the profile";
        user.GetInt(L"SEL_MUSIC_INT", value, -1);
        EXPECT_EQ(value, 3);
    }
}
