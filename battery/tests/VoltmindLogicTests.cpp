// The rules without a window, and the INI file's read and write rules.
#include <gtest/gtest.h>

#include <climits>

#include "KitTestSupport.h"
#include "VoltmindIni.h"
#include "VoltmindLogic.h"
#include "VoltmindTestSupport.h"

using namespace nuv::voltmind;
using voltmind_test::FileExists;
using voltmind_test::ReadFileText;
using voltmind_test::ScratchFolder;
using voltmind_test::WriteFileText;

// Leading white space and one sign are accepted, then digits up to the first other character:
// "12x" gives 12, "1.5" gives 1. Without a digit in that place the result is 0, so "- 1" gives 0
// because the blank ends the number. Values out of range stop at INT_MAX or INT_MIN instead of
// wrapping round.
TEST(IniStatus, ReadsLikeADecimalConversion)
{
    const struct
    {
        const wchar_t* text;
        int value;
    } cases[] = {
        {L"1", 1},          {L"0", 0},           {L"7", 7},
        {L"", 0},           {L"abc", 0},         {L"x1", 0},
        {L"  \t1", 1},      {L"+1", 1},          {L"-1", -1},
        {L"12x", 12},       {L"1.5", 1},         {L"- 1", 0},
        {L"99999999999", INT_MAX}, {L"-99999999999", INT_MIN},
    };
    // The label is narrowed character by character, which is enough because the texts are plain
    // ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(ParseIniStatus(c.text), c.value) << '"' << std::string(c.text, c.text + wcslen(c.text)) << '"';
}

TEST(IniStatus, ReconcilesWithTheLibrarysMode)
{
    const struct
    {
        int ini;
        bool smart;
        bool popup;
        bool write;
    } cases[] = {
        {1, true, false, false}, {0, false, false, false}, // agree: nothing
        {1, false, true, true},  {0, true, true, true},    // disagree: show the mode, correct the INI
        {7, true, false, true},  {7, false, false, true},  // not a mode: overwrite quietly
        {-1, true, false, true}, {2, false, false, true},
    };
    for (const auto& c : cases)
    {
        // The step is only a decision; no window or file is touched here. For an INI of 1 and a
        // library in Full it asks for both the popup and the write, which the dialog's start-up
        // then carries out with the value 0.
        const ReconcileStep step = ReconcileIniWithMode(c.ini, c.smart);
        EXPECT_EQ(step.showStatusPopup, c.popup) << c.ini << " " << c.smart;
        EXPECT_EQ(step.write, c.write) << c.ini << " " << c.smart;
    }
}

// The flags must equal 0x81 as a whole; testing single bits would not do. 0x91 contains both the
// release bit and the extended bit and is still refused because of the injected bit 0x10.
TEST(Hotkey, ReceiverActsOnlyOnTheReleaseOfAnExtendedModeKey)
{
    const struct
    {
        std::uint32_t flags;
        std::uint32_t scanCode;
        HotkeyAction action;
    } cases[] = {
        {0x81, 0x39, HotkeyAction::SetSmart}, {0x81, 0x34, HotkeyAction::SetFull},
        {0x01, 0x39, HotkeyAction::None},     // pressed, not released
        {0x91, 0x39, HotkeyAction::None},     // injected release
        {0x80, 0x39, HotkeyAction::None},     // plain Space released
        {0x81, 0x1E, HotkeyAction::None},     // another key
    };
    for (const auto& c : cases)
        EXPECT_EQ(HotkeyActionOf(c.flags, c.scanCode), c.action) << std::hex << c.flags << " " << c.scanCode;
}

// The hook's filter is wider than the receiver's. It asks only for the extended bit 0x01 and one
// of the two scan codes, so presses and injected events are posted too. The receiver drops them:
// 0x01 with 0x39 is forwarded here but gives HotkeyAction::None there.
TEST(Hotkey, HookForwardsOnlyTheExtendedModeKeys)
{
    const struct
    {
        std::uint32_t flags;
        std::uint32_t scanCode;
        bool forwarded;
    } cases[] = {
        {0x01, 0x39, true}, {0x81, 0x39, true}, {0x81, 0x34, true}, {0x91, 0x39, true},
        {0x00, 0x39, false}, {0x80, 0x39, false}, // the plain Space bar
        {0x01, 0x1E, false}, {0x81, 0x1C, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HookForwardsKey(c.flags, c.scanCode), c.forwarded) << std::hex << c.flags << " " << c.scanCode;
}

TEST(Hotkey, QueryStartsFromTheCurrentModesAnswer)
{
    // The answer byte is filled with the current mode before the library is asked, so a call that
    // writes nothing leaves the mode as it was. That works only if AnswerOf and AnswerMeansSmart
    // are exact opposites.
    EXPECT_TRUE(AnswerMeansSmart(AnswerOf(true)));
    EXPECT_FALSE(AnswerMeansSmart(AnswerOf(false)));
    EXPECT_FALSE(AnswerMeansSmart(7)) << "any answer but 0 is Full";
}

TEST(PopupFitCheck, CutsOnlyWhatPassesAnEdge)
{
    const struct
    {
        int left, top;
        ControlSize control;
        ControlSize fitted;
    } cases[] = {
        {17, 54, {300, 60}, {300, 60}},   // inside: untouched
        {17, 507, {250, 90}, {250, 83}},  // past the bottom: cut there, width kept
        {137, 278, {300, 60}, {263, 60}}, // past the right edge: cut there
        {17, 580, {390, 30}, {383, 30}},  // past both: the width cut keeps the height as read
        {0, 0, {400, 590}, {400, 590}},   // exactly the popup
    };
    // The popup is 400 wide and 590 high. A control at top 507 with height 90 would end at 597, so
    // its height becomes 590 - 507 = 83. One at left 137 with width 300 would end at 437 and gets
    // 400 - 137 = 263. At 17, 580 both edges are passed, but only the width is cut, to 383, and
    // the height stays 30.
    for (const auto& c : cases)
        EXPECT_EQ(FitControlInPopup(c.left, c.top, c.control, 400, 590), c.fitted) << c.left << "," << c.top;
}

TEST(IniPath, IsTheFolderAndTheFileName)
{
    EXPECT_EQ(MakeIniPath(L"C:\\ProgramData"), L"C:\\ProgramData\\Voltmind.ini");
    // A drive root already ends in a backslash, so no second one may be added.
    EXPECT_EQ(MakeIniPath(L"C:\\"), L"C:\\Voltmind.ini");
    EXPECT_EQ(MakeIniPath(L""), L"") << "an unknown folder gives no path";
    // 246 characters, a backslash and the 12 of Voltmind.ini make 259, which with the closing null
    // fills MAX_PATH (260) exactly. One more character leaves no room for the null, and the result
    // is empty, as for an unknown folder.
    const std::wstring deep(246, L'a');
    EXPECT_EQ(MakeIniPath(deep).size(), 259u);
    EXPECT_EQ(MakeIniPath(deep + L"a"), L"") << "a path that would not fit the profile functions";
}

TEST(IniFile, WritesGoOnlyIntoAFileThatExists)
{
    ScratchFolder folder(L"ini");
    const std::wstring path = folder.File(L"Voltmind.ini");
    // The Windows profile functions create a missing file on their own, so WriteModeToIni has to
    // check for the file first and report false.
    EXPECT_FALSE(WriteModeToIni(path, 1));
    EXPECT_FALSE(FileExists(path)) << "a missing file is never created by a write";
    // A missing file gives the same -1 as a missing key, so the status alone does not tell the two
    // apart.
    EXPECT_EQ(ReadIniStatus(path), -1);

    nuv::kit::test::TraceRecorder traces;
    ASSERT_TRUE(CreateIniFile(path));
    EXPECT_EQ(traces.Count(L"CVoltmindDlg::CreateIniFile: create ok"), 1u);
    EXPECT_EQ(ReadFileText(path), "") << "created empty";
    EXPECT_EQ(ReadIniStatus(path), -1) << "no key reads -1";
    ASSERT_TRUE(WriteModeToIni(path, 1));
    EXPECT_EQ(ReadIniStatus(path), 1);
    ASSERT_TRUE(WriteModeToIni(path, 0));
    EXPECT_EQ(ReadIniStatus(path), 0);
    EXPECT_NE(ReadFileText(path).find("[VoltmindMode]"), std::string::npos);
    // The second write replaced the value in place, and the status is stored as a plain decimal
    // number.
    EXPECT_NE(ReadFileText(path).find("Status=0"), std::string::npos);
}

TEST(IniFile, CreationNeverTruncatesAndReportsFailure)
{
    ScratchFolder folder(L"ini");
    const std::wstring path = folder.File(L"Voltmind.ini");
    ASSERT_TRUE(WriteFileText(path, "[VoltmindMode]\r\nStatus=1\r\n"));
    nuv::kit::test::TraceRecorder traces;
    // An existing file counts as a failure to create. Creating it anyway would wipe the stored
    // mode.
    EXPECT_FALSE(CreateIniFile(path));
    EXPECT_EQ(ReadIniStatus(path), 1) << "what the file held survives";

    EXPECT_FALSE(CreateIniFile(L""));
    EXPECT_FALSE(CreateIniFile(folder.File(L"missing\\Voltmind.ini")));
    // One for each refused call: the existing file, the empty path and the folder that does not
    // exist.
    EXPECT_EQ(traces.Count(L"CVoltmindDlg::CreateIniFile: create error"), 3u);
    EXPECT_FALSE(WriteModeToIni(L"", 1));
    EXPECT_EQ(ReadIniStatus(L""), -1);
}

TEST(IniFile, TheCommonApplicationDataFolderIsKnown)
{
    // Asks the real system for its folder but creates no file there.
    const std::wstring folder = CommonAppDataFolder();
    EXPECT_FALSE(folder.empty());
    // Holds only if the folder comes without a closing backslash and is short enough for the
    // length limit.
    EXPECT_EQ(MakeIniPath(folder), folder + L"\\Voltmind.ini");
}
