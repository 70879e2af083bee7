// The start options: the parse, the stored lines, the default archive and
// the language, over a scratch HKLM and a scratch program folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "NuvCommandLineText.h"
#include "NuvKeyOwners.h"
#include "NuvModelIdentification.h"
#include "NuvRegistryRedirect.h"
#include "NuvScopedSeam.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "NuvShellCaptureWatch.h"
#include "NuvShellState.h"
#include "NuvShellValues.h"
#include "NuvStartOptions.h"
#include "NuvTrustedKey.h"

namespace
{
// One recorded message box. The sink in SetUp fills it by position, so the order of the members is
// text, caption, flags.
struct Box
{
    std::wstring text;
    std::wstring caption;
    UINT flags;
};

// Every case works on process-wide state: the shell state, the shell values, the message sink and
// the program folder. SetUp and TearDown both reset it, so a case neither finds the leftovers of
// the one before nor leaves its own.
class StartOptionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The redirect comes before anything else, as the cases write and delete whole keys under
        // HKEY_LOCAL_MACHINE. A fatal failure here makes gtest skip the case's body, so none of
        // that runs against the real hive.
        m_redirect.emplace(L"shell_tests");
        ASSERT_TRUE(m_redirect->IsActive());
        ASSERT_TRUE(m_folder.IsReady());
        ResetShellStateForTesting();
        ResetShellValues();
        SetShellProgramFolder(m_folder.Path());
        // Stands in for the message box, so that no modal box stops the run; IDOK is what a user's
        // click on OK would give. It holds this, so TearDown must take it out before the fixture
        // goes.
        SetShellMessageSink([this](const std::wstring& text, const std::wstring& caption, UINT flags) {
            m_boxes.push_back({text, caption, flags});
            return IDOK;
        });
    }
    // The redirect goes last: the resets before it still run over the scratch hive. It is an
    // optional so that it can end here and not with the other members.
    void TearDown() override
    {
        SetShellMessageSink(nullptr);
        SetShellProgramFolder(L"");
        ResetShellStateForTesting();
        ResetShellValues();
        m_redirect.reset();
    }

    // Makes an empty file of that name in the scratch program folder; the cases need it to exist,
    // not to hold anything.
    void Touch(const std::wstring& name)
    {
        nuv::ScopedFile file(::CreateFileW(m_folder.File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file.IsValid());
    }

    // Takes type, bytes and size as they are, so that a case can store values of the wrong shape.
    // It creates the key when it is missing, which the cases that delete it between rows count on.
    void Store(const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        nuv::ScopedRegKey key;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kControlPanelArgKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                    key.Receive(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegSetValueExW(key.Get(), name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    }
    void StoreText(const wchar_t* name, const std::wstring& text)
    {
        // REG_SZ sizes are in bytes and include the terminator: "/av" is (3 + 1) * 2 = 8 bytes.
        Store(name, REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
    }

    std::optional<nuv::testing::ScopedHklmRedirect> m_redirect;
    nuv::testing::ScratchFolder m_folder{L"shell-program"};
    std::vector<Box> m_boxes;
};

// One quoted path gives five options: the archive as given, and four names made from its base name
// "Skin". The "%s" of the user pattern stays in place unfilled. The blank inside the quotes does
// not end the path.
TEST_F(StartOptionsTest, StartupShortcutFormIsHiddenWithTheArchivesNames)
{
    StartOptionMap options;
    ParseCommandLine(L"/h /f=\"Z:\\a b\\Skin.zip\"", options);
    EXPECT_TRUE(NuvShellState::Instance().IsStartHidden());
    EXPECT_EQ(options.Get(kStartOptionArchivePath), L"Z:\\a b\\Skin.zip");
    EXPECT_EQ(options.Get(kStartOptionLayoutEntry), L"Skin.xml");
    EXPECT_EQ(options.Get(kStartOptionSettingsFile), L"Skin_Settings.xml");
    EXPECT_EQ(options.Get(kStartOptionUserPattern), L"Skin_User%s.xml");
    EXPECT_EQ(options.Get(kStartOptionAppControls), L"Skin_App.xml");
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(StartOptionsTest, KeysAndOffsets)
{
    StartOptionMap options;
    // "l=" inside the model key does not count: the model key is tested first.
    ParseCommandLine(L"/korvia_model= K1 ", options);
    // The blanks on both sides of the value are trimmed: " K1 " gives "K1".
    EXPECT_EQ(options.Get(kStartOptionCustomerModel), L"K1");
    EXPECT_EQ(options.Get(kStartOptionLanguage), L"");

    options.clear();
    // The doubled "/" leaves an empty token between the two keys, which must neither end the parse
    // nor become part of the language.
    ParseCommandLine(L"/l=de-DE//x=Z:\\d.txt", options);
    EXPECT_EQ(options.Get(kStartOptionLanguage), L"de-DE");
    EXPECT_EQ(options.Get(kStartOptionDumpFile), L"Z:\\d.txt");

    options.clear();
    ParseCommandLine(L"/codec_option=quillbook_U_series", options);
    EXPECT_EQ(options.Get(kStartOptionCodecOption), L"quillbook_U_series");
}

// A key is matched at the start of its token and nowhere later. "/ap=1/xr=2/al=3" holds "p=1",
// "r=2" and "l=3", each one character into its token, so the expected map is empty and the agent
// stays on.
TEST_F(StartOptionsTest, EachKeyCountsOnlyWhereItsTokenBegins)
{
    // The folder's name puts a "p=" into the middle of a real path. The file has to exist as well,
    // because a missing tuning file is answered with a box and an empty path.
    const std::wstring shop = m_folder.Make(L"shop=1");
    nuv::ScopedFile tuning(::CreateFileW((shop + L"\\tuning.xml").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(tuning.IsValid());
    // The file was opened without sharing, so the handle is closed before the parse looks at the
    // file.
    tuning.Reset();
    const struct
    {
        std::wstring line;
        std::map<int, std::wstring> options;
        bool agent;
        std::wstring tuningFile;
    } cases[] = {
        // The tuning file's folder holds "p=": no provisioning, the agent
        // stays on, and the file is taken.
        {L"/t=" + shop + L"\\tuning.xml /l=de-DE", {{kStartOptionLanguage, L"de-DE"}}, true, shop + L"\\tuning.xml"},
        // The dump file's name holds "f=": no archive.
        {L"/x=Z:\\dump\\f=1.txt", {{kStartOptionDumpFile, L"Z:\\dump\\f=1.txt"}}, true, L""},
        // Blanks after the "/" are no part of the key.
        {L"/ l=de-DE", {{kStartOptionLanguage, L"de-DE"}}, true, L""},
        // Keys inside a token begin nothing.
        {L"/ap=1/xr=2/al=3", {}, true, L""},
        {L"/r={A} /korvia_model=K1", {{kStartOptionApplyEndpoint, L"{A}"}, {kStartOptionCustomerModel, L"K1"}}, false,
         L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.line));
        // The path is a global that outlives a row: cleared here, it cannot pass on the first
        // row's file to the rows that expect none.
        TuningFilePath.clear();
        StartOptionMap options;
        ParseCommandLine(c.line, options);
        using OptionTexts = std::map<int, std::wstring>;
        // Compares the whole map, so an option too many fails the row just as a missing one does.
        EXPECT_EQ(static_cast<const OptionTexts&>(options), c.options);
        EXPECT_EQ(NuvShellState::Instance().IsAgent(), c.agent);
        EXPECT_EQ(TuningFilePath, c.tuningFile);
        EXPECT_FALSE(NuvShellState::Instance().IsStartHidden());
    }
    EXPECT_TRUE(m_boxes.empty());
}

// A name without any folder is joined to the program folder. The archive is not created here, so
// the parse takes the name without asking for the file.
TEST_F(StartOptionsTest, BareArchiveNameIsTakenFromTheProgramFolder)
{
    StartOptionMap options;
    ParseCommandLine(L"/f=Skin.zip", options);
    EXPECT_EQ(options.Get(kStartOptionArchivePath), m_folder.File(L"Skin.zip"));
    EXPECT_EQ(options.Get(kStartOptionLayoutEntry), L"Skin.xml");
}

TEST_F(StartOptionsTest, RelativeArchivePathsAreRefusedAndChangeNothing)
{
    // Three ways to leave the place open: relative to the current folder, relative to the root of
    // the current drive, and the first again, quoted after a blank.
    for (const wchar_t* line : {L"/f=.\\S.zip", L"/f=\\S.zip", L"/f= \".\\S.zip\""})
    {
        m_boxes.clear();
        StartOptionMap options;
        // A marker from before the parse: it must survive, and the layout entry must stay empty,
        // so a refused archive sets neither the path nor the names made from it.
        options[kStartOptionArchivePath] = L"before";
        ParseCommandLine(line, options);
        EXPECT_EQ(options.Get(kStartOptionArchivePath), L"before") << testing::PrintToString(std::wstring(line));
        EXPECT_EQ(options.Get(kStartOptionLayoutEntry), L"");
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, kRelativeResourceMessage);
        EXPECT_EQ(m_boxes[0].caption, L"Nuv Labs");
        EXPECT_EQ(m_boxes[0].flags, UINT(MB_ICONERROR));
    }
}

TEST_F(StartOptionsTest, TuningFileMustExistAndNeverStartsHidden)
{
    StartOptionMap options;
    // Both paths hold an "h": neither is a hidden start.
    ParseCommandLine(L"/t=" + m_folder.File(L"chart.xml"), options);
    // The file does not exist yet, so the parse shows the box and takes no path; the same path is
    // accepted below once Touch has made the file.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, kMissingTuningFileMessage);
    EXPECT_EQ(m_boxes[0].caption, L"Error");
    EXPECT_EQ(m_boxes[0].flags, UINT(MB_ICONERROR));
    EXPECT_TRUE(TuningFilePath.empty());
    EXPECT_FALSE(NuvShellState::Instance().IsStartHidden());

    Touch(L"chart.xml");
    m_boxes.clear();
    // The quotes and the blank after them are not part of the stored path.
    ParseCommandLine(L"/t=\"" + m_folder.File(L"chart.xml") + L"\" ", options);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(TuningFilePath, m_folder.File(L"chart.xml"));
    EXPECT_FALSE(NuvShellState::Instance().IsStartHidden());

    // A later missing file clears the one before.
    ParseCommandLine(L"/t=Z:\\none\\chart.xml", options);
    EXPECT_TRUE(TuningFilePath.empty());
}

// The map is not emptied between the parses here, yet the flag comes back with each plain language
// line. It follows the line just parsed, not the options kept from earlier ones.
TEST_F(StartOptionsTest, TheInstallersStartsClearTheAgentFlagEveryParseSetsIt)
{
    NuvShellState& state = NuvShellState::Instance();
    StartOptionMap options;
    ParseCommandLine(L"/p=X", options);
    EXPECT_FALSE(state.IsAgent());
    EXPECT_EQ(options.Get(kStartOptionProvisioning), L"X");
    ParseCommandLine(L"/l=en-US", options);
    EXPECT_TRUE(state.IsAgent());
    ParseCommandLine(L"/r=Y", options);
    EXPECT_FALSE(state.IsAgent());
    EXPECT_EQ(options.Get(kStartOptionApplyEndpoint), L"Y");
    ParseCommandLine(L"/l=en-US", options);
    EXPECT_TRUE(state.IsAgent());
    ParseCommandLine(L"/codec_option=quillbook_U_series", options);
    EXPECT_FALSE(state.IsAgent());
}

// The start keeps a given line that the parse will take for a windowless
// mode: the pre-check and the parse must read the switches alike.
TEST_F(StartOptionsTest, ThePreCheckFindsTheWindowlessModesTheParseTakes)
{
    for (const wchar_t* line : {L"/p=X", L"/ p=X", L"p=X", L"/h / r={A}", L"/ codec_option=quillbook_U_series",
                                L"/l=de-DE /codec_option=", L"/h", L"/t=Z:\\shop=1\\t.xml", L"/ap=1/xr=2", L"",
                                L"/x=Z:\\p=1.txt /  p=Y"})
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(line)));
        TuningFilePath.clear();
        StartOptionMap options;
        ParseCommandLine(line, options);
        // count asks whether the key was stored at all, so an entry with an empty value still
        // counts; Get could not tell that from no entry. The expected answer comes from the parse
        // itself and is not written out per line, so a change to either reader of the switches
        // shows here.
        const bool windowless = options.count(kStartOptionProvisioning) || options.count(kStartOptionApplyEndpoint) ||
                                options.count(kStartOptionCodecOption);
        EXPECT_EQ(HoldsWindowlessSwitch(line), windowless);
    }
}

TEST_F(StartOptionsTest, KorviaListShowsEveryModelName)
{
    StartOptionMap options;
    ParseCommandLine(L"/korvia_list", options);
    ASSERT_EQ(m_boxes.size(), 1u);
    std::wstring expected;
    for (const NuvModelTableRow& row : GetModelTable())
        expected += std::wstring(row.modelName) + L"\n";
    // Without this, an empty table would match an empty box.
    EXPECT_FALSE(GetModelTable().empty());
    EXPECT_EQ(m_boxes[0].text, expected);
    EXPECT_EQ(m_boxes[0].caption, L"Korvia Models");
    EXPECT_EQ(m_boxes[0].flags, UINT(MB_OK));
}

// One row of the stored-line table.
struct EffectiveCase
{
    const wchar_t* given;
    bool storeArg;
    bool storeAv;
    bool capture;
    const wchar_t* line;  // expected
    bool watch;           // expected
};

// The rules behind the rows: a windowless line is left alone and starts no watch. With both lines
// stored the watch starts, and while the capture mutex exists "/av" replaces even a given line.
// Otherwise a given line stays and an empty one becomes "/arg", if that is stored.
TEST_F(StartOptionsTest, EffectiveCommandLine)
{
    const EffectiveCase cases[] = {
        // Given line, both stored.
        {L"/h", true, true, false, L"/h", true},
        {L"/h", true, true, true, L"/av", true},
        // Empty line, both stored.
        {L"", true, true, false, L"/arg", true},
        {L"", true, true, true, L"/av", true},
        // Only "ControlPanelArg": never the watch.
        {L"/h", true, false, true, L"/h", false},
        {L"", true, false, true, L"/arg", false},
        // Nothing stored.
        {L"/h", false, false, true, L"/h", false},
        {L"", false, false, true, L"", false},
        // Windowless modes stay as given.
        {L"/p=Default", true, true, true, L"/p=Default", false},
        {L"/r={A}", true, true, true, L"/r={A}", false},
        {L"/codec_option=quillbook_U_series", true, true, true, L"/codec_option=quillbook_U_series", false},
        {L"/ p=Default", true, true, true, L"/ p=Default", false},
        {L"/h / r={A}", true, true, true, L"/h / r={A}", false},
    };
    for (const EffectiveCase& c : cases)
    {
        // Each row starts without a watch, so that it shows whether it
        // started one.
        StopShellCaptureWatch();
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kControlPanelArgKey);
        if (c.storeArg)
            StoreText(kControlPanelArgValue, L"/arg");
        if (c.storeAv)
            StoreText(kControlPanelArgAvValue, L"/av");
        // The capture APO counts as present while a mutex of this name exists. The handle closes
        // at the end of the row, so the next one starts without it.
        nuv::ScopedHandle mutex(c.capture ? ::CreateMutexW(nullptr, FALSE, kCaptureApoMutexName) : nullptr);
        // Cleared so that the check at the end of the row sees what this call found, not what an
        // earlier row left.
        NuvShellState::Instance().SetCaptureApoPresent(false);

        std::wstring line = c.given;
        EXPECT_EQ(GetEffectiveCommandLine(line), c.watch) << testing::PrintToString(std::wstring(c.given));
        EXPECT_EQ(line, c.line) << testing::PrintToString(std::wstring(c.given));
        EXPECT_EQ(NuvShellWatchers::Instance().captureWatcher.IsWatching(), c.watch)
            << testing::PrintToString(std::wstring(c.given));
        if (c.watch)
        {
            EXPECT_EQ(NuvShellState::Instance().IsCaptureApoPresent(), c.capture);
        }
    }
    StopShellCaptureWatch();
}

TEST_F(StartOptionsTest, StoredLinesOfTheWrongShapeAreUnreadable)
{
    // 300 characters and the terminator make 602 bytes, over the limit; the longest that fits is
    // 259 characters, 520 bytes with the terminator.
    const std::wstring long300(300, L'a');
    // Four bytes of REG_SZ data without a terminator, which the registry stores as given.
    const wchar_t unterminated[] = {L'/', L'h'};
    const DWORD number = 7;
    const struct
    {
        DWORD type;
        const void* data;
        DWORD size;
    } cases[] = {
        {REG_SZ, long300.c_str(), DWORD((long300.size() + 1) * sizeof(wchar_t))},
        {REG_SZ, unterminated, DWORD(sizeof unterminated)},
        {REG_DWORD, &number, DWORD(sizeof number)},
    };
    for (const auto& c : cases)
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kControlPanelArgKey);
        Store(kControlPanelArgValue, c.type, c.data, c.size);
        StoreText(kControlPanelArgAvValue, L"/av");
        // "x" shows that a failed read empties the text. The second value is still read, but the
        // result is false and an empty command line stays empty, so "/av" alone does not start
        // anything.
        std::wstring arg = L"x", av;
        EXPECT_FALSE(ReadControlPanelArgs(arg, av));
        EXPECT_EQ(arg, L"");
        EXPECT_EQ(av, L"/av");
        std::wstring line;
        EXPECT_FALSE(GetEffectiveCommandLine(line));
        EXPECT_EQ(line, L"");
    }
    // 259 characters still fit.
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kControlPanelArgKey);
    StoreText(kControlPanelArgValue, std::wstring(259, L'b'));
    std::wstring arg, av;
    // The key was deleted just before, so the second value is missing here: the result depends on
    // the first one.
    EXPECT_TRUE(ReadControlPanelArgs(arg, av));
    EXPECT_EQ(arg.size(), 259u);
}

TEST_F(StartOptionsTest, StoredLinesOfAnEditionKeyNoAdministratorOwnsAreNotTaken)
{
    // What a standard user can plant: the root lets users create the
    // edition key, and as its owner the user may write there.
    StoreText(kControlPanelArgValue, L"/f=\\\\host\\share\\Skin.zip");
    StoreText(kControlPanelArgAvValue, L"/f=\\\\host\\share\\Skin.zip");
    // An owner that cannot be read counts the same as a standard user.
    for (const NuvKeyOwnerReader owner : {&nuv::testing::OwnedByUser, &nuv::testing::OwnerUnreadable})
    {
        const nuv::testing::ScopedSeam owners(&SetKeyOwnerReaderForTesting, owner);
        // Both texts must come back empty, unlike with a value of the wrong shape, where the other
        // one is still read: the owner belongs to the key that holds both.
        std::wstring arg = L"x", av = L"x";
        EXPECT_FALSE(ReadControlPanelArgs(arg, av));
        EXPECT_EQ(arg, L"");
        EXPECT_EQ(av, L"");
        std::wstring line;
        EXPECT_FALSE(GetEffectiveCommandLine(line));
        EXPECT_EQ(line, L"");
        EXPECT_FALSE(NuvShellWatchers::Instance().captureWatcher.IsWatching());
    }
    // An administrator's key (all Wine reports) gives its lines.
    std::wstring arg, av;
    EXPECT_TRUE(ReadControlPanelArgs(arg, av));
    EXPECT_EQ(arg, L"/f=\\\\host\\share\\Skin.zip");
    EXPECT_EQ(av, arg);
}

TEST_F(StartOptionsTest, DefaultArchiveSortsFirstIgnoringCase)
{
    // A search that finds nothing must empty the path and not leave the old text in it.
    std::wstring path = L"stale";
    EXPECT_FALSE(FindDefaultSkinArchive(path));
    EXPECT_EQ(path, L"");
    StartOptionMap options;
    ResolveResourcePaths(path, options);
    // With no archive found, the empty name is still joined to the program folder, which leaves
    // the folder with a trailing backslash.
    EXPECT_EQ(options.Get(kStartOptionArchivePath), m_folder.Path() + L"\\");

    // "0.zipx" would sort before the others, so it shows that a longer extension does not count as
    // ".zip". "A.zip" is made second, so the order of creation does not decide either.
    for (const wchar_t* name : {L"b.zip", L"A.zip", L"c.ZIP", L"0.zipx"})
        Touch(name);
    EXPECT_TRUE(FindDefaultSkinArchive(path));
    EXPECT_EQ(path, m_folder.File(L"A.zip"));
}

TEST_F(StartOptionsTest, LanguageFollowsTheUserInterfaceLanguage)
{
    // Wine takes the UI language from LANG; the German run pins it and says
    // what to expect.
    wchar_t expected[32] = {};
    ::GetEnvironmentVariableW(L"NUV_EXPECT_LANGUAGE", expected, 32);
    // The call also stores the tag it found in the shell state, which the next check reads.
    const std::wstring tag = GetUILanguageTag();
    EXPECT_EQ(NuvShellState::Instance().m_language, tag);
    // Fatal, since the next check indexes the tag; the shape is that of "de-DE", with the hyphen
    // at index 2.
    ASSERT_EQ(tag.size(), 5u) << testing::PrintToString(tag);
    EXPECT_EQ(tag[2], L'-');
    // With the variable unset the buffer stays empty, and just the shape of the tag is checked.
    if (expected[0])
    {
        EXPECT_EQ(tag, expected);
    }

    // A given language stays.
    NuvShellState::Instance().m_language = L"fr-FR";
    EXPECT_EQ(GetUILanguageTag(), L"fr-FR");
    EXPECT_EQ(NuvShellState::Instance().m_language, L"fr-FR");
}
} // namespace
