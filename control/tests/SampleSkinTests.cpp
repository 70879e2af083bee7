// The four sample skins, as the control panel reads them: every later issue,
// test and screenshot opens one, so what the panels look up must be there.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "INuvSkinningImage.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "NuvSettingsManager.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "NuvTechStringsWrapper.h"
#include "ZipReader.h"

namespace
{
// The kind, not the edition, picks the expected control names. A new enumerator needs its own case
// in ToggleButtons and Sliders, which otherwise return an empty list and let the loops pass
// without checking anything. ActionButtons and OtherItems end in a plain else instead, so a new
// kind would get the six-button list from one and the Voice items from the other.
enum class Kind
{
    Sound, // Aurel Sound and Zyra HD
    VoicePro,
    Voice
};

// One row of expectations for one sample archive. The tests derive file and entry names from it
// and compare the skin's own text with it.
struct Edition
{
    // Stem of the archive and of the entries in it: "ZyraHD" leads to ZyraHD.zip, ZyraHD.xml and
    // ZyraHD_Settings.xml. It is also the last part of the test name, hence a narrow string that
    // Wide() converts where a path is needed.
    const char* base;
    // Must equal the "Application" property, the main window's "Title" and the "Application Title"
    // string, also after switching to German.
    const wchar_t* application;
    Kind kind;
    // Order matters: SettingsLoadWithPresetsTheCatalogueKnows compares this whole list with the
    // names read from the settings entry.
    std::vector<std::string> presets; // speaker-content presets, "Configuration" aside
};

// Crosses the two lists with the speaker as the outer loop. {"Internal", "External"} with
// {"Music", "Voice"} gives Internal_Music_Default, Internal_Voice_Default, External_Music_Default,
// External_Voice_Default, the order in which the settings entry has to list its presets.
std::vector<std::string> Grid(std::initializer_list<const char*> speakers, std::initializer_list<const char*> contents)
{
    std::vector<std::string> names;
    for (const char* speaker : speakers)
        for (const char* content : contents)
            names.push_back(std::string(speaker) + "_" + content + "_Default");
    return names;
}

// AurelVoice has to stay second: the SampleSkinVoiceEntries tests take it as kEditions[1].
const Edition kEditions[] = {
    {"AurelSound", L"Aurel Sound", Kind::Sound,
     Grid({"Internal", "InternalSurround", "External", "Headphone"}, {"Movie", "Music", "Game", "3D"})},
    {"AurelVoice", L"Aurel Voice", Kind::Voice, Grid({"Internal", "External", "Headphone"}, {"Voice"})},
    {"AurelVoicePro", L"Aurel Voice Pro", Kind::VoicePro,
     Grid({"Internal", "External", "Headphone"}, {"Music", "Voice"})},
    {"ZyraHD", L"Zyra HD", Kind::Sound,
     Grid({"Internal", "InternalSurround", "External", "Headphone"}, {"Movie", "Music", "Game", "3D"})},
};

// Appends the suffix shared by the button items, so L"Music" becomes "Music Button".
std::vector<std::wstring> Buttons(std::initializer_list<const wchar_t*> names)
{
    std::vector<std::wstring> out;
    for (const wchar_t* name : names)
        out.push_back(std::wstring(name) + L" Button");
    return out;
}

// Buttons with an on and an off state. EveryImageResolvesAtTheSizesThePanelsDraw expects six
// images for each, so a button that cannot be switched on belongs in ActionButtons.
std::vector<std::wstring> ToggleButtons(Kind kind)
{
    switch (kind)
    {
    case Kind::Sound:
        return Buttons({L"Power", L"Headphones", L"External Speakers", L"Internal Speakers", L"Music", L"Movie",
                        L"Game", L"3D", L"Default Settings", L"User Settings", L"Steadvol"});
    case Kind::VoicePro:
        return Buttons({L"Power", L"Headphones", L"External Speakers", L"Internal Speakers", L"Music", L"Movie",
                        L"Game", L"Voice", L"Multimedia", L"Default Settings", L"User Settings",
                        L"Ambient Noise Monitoring"});
    // Voice says "Headset" where the other kinds say "Headphones", and it has no content buttons,
    // so code that looks up "Headphones Button" must leave this kind out first.
    case Kind::Voice:
        return Buttons({L"Power", L"Headset", L"External Speakers", L"Internal Speakers", L"Default Settings",
                        L"Ambient Noise On/Off"});
    }
    // Reached only by a value outside the enumerators; it gives the function a return on every
    // path.
    return {};
}

// Buttons that are pressed but not switched: three images each and no "On" state. Voice has no
// "Advanced" button, although its skin still has the "Advanced Window" and its "Tab".
std::vector<std::wstring> ActionButtons(Kind kind)
{
    return kind == Kind::Voice ? Buttons({L"Close", L"Minimize", L"Help", L"Options", L"Presets"})
                               : Buttons({L"Close", L"Minimize", L"Help", L"Options", L"Presets", L"Advanced"});
}

// Shared by Sound and VoicePro, so a change here changes what three of the four skins must
// contain.
const std::vector<std::wstring> kZyrahd = {L"ZYRAHD Definition Level", L"ZYRAHD RIVOV Level",
                                           L"ZYRAHD Basquo Level",     L"ZYRAHD Basquo Size",
                                           L"ZYRAHD Nuv Space Level",  L"ZYRAHD Nuv Center Level"};

// Four(L"RC3D") gives "RC3D Basquo Level", "RC3D Basquo Size", "RC3D Definition Level" and "RC3D
// Speechlift Level". A group with other controls has to be written out, as the VXL group is.
std::vector<std::wstring> Four(const wchar_t* prefix)
{
    const std::wstring p(prefix);
    return {p + L" Basquo Level", p + L" Basquo Size", p + L" Definition Level", p + L" Speechlift Level"};
}

// Group name (empty for the Voice skin, whose sliders stand free) to slider
// names without " Slider".
std::map<std::wstring, std::vector<std::wstring>> Sliders(Kind kind)
{
    switch (kind)
    {
    case Kind::Sound:
        return {{L"Advanced ZYRAHD Controls", kZyrahd},
                {L"Advanced AMHD Controls", Four(L"AMHD")},
                {L"Advanced RDHP Controls", Four(L"RDHP")},
                {L"Advanced RC3D Controls", Four(L"RC3D")}};
    case Kind::VoicePro:
        return {{L"Advanced ZYRAHD Controls", kZyrahd},
                {L"Advanced AMHD Controls", Four(L"AMHD")},
                {L"Advanced RDHP Controls", Four(L"RDHP")},
                {L"Advanced VXL Controls",
                 {L"AURVOICE Definition Level", L"Clarity Level", L"AURVOICE Basquo Level", L"AURVOICE Basquo Size",
                  L"Ambient Sensitivity"}}};
    // The empty key is a marker, not a name to look up: the tests skip the group item for it and
    // expect "Advanced Window" as the sliders' parent.
    case Kind::Voice:
        return {{L"", {L"Definition Level", L"Clarity Level", L"Basquo Level", L"Basquo Size",
                       L"Ambient Sensitivity", L"Extra VXL Level"}}};
    }
    return {};
}

// Items that are neither buttons, sliders nor presets. HasEveryItemThePanelsLookUp checks that
// they exist; sizes and images of some, such as the tab and the meters, are checked in other
// tests.
std::vector<std::wstring> OtherItems(Kind kind)
{
    std::vector<std::wstring> items = {L"Application Window", L"Advanced Window", L"Advanced Spawn Point",
                                       L"Title Label", L"Left Meter", L"Right Meter", L"Tab",
                                       L"Help Topic", L"About Info", L"About Link", L"About Link URL"};
    // Each arm spells out the vector type because a bare braced list cannot be an operand of the
    // conditional operator.
    const std::vector<std::wstring> more =
        kind == Kind::Sound
            ? std::vector<std::wstring>{L"Left Meter Label", L"Right Meter Label", L"Meter Background",
                                        L"Headphones Button Label", L"External Speakers Button Label",
                                        L"Internal Speakers Button Label", L"Music Button Label", L"Movie Button Label",
                                        L"Game Button Label", L"3D Button Label", L"Steadvol Label",
                                        L"Steadvol Off Label", L"Steadvol On Label"}
        : kind == Kind::VoicePro
            ? std::vector<std::wstring>{L"Internal Speakers Button Label", L"AURVOICE RIVOV Level Label", L"SPEECH",
                                        L"Ambient Noise Label", L"Ambient Noise Monitoring Label",
                                        L"Ambient Noise Monitoring Off Label", L"Ambient Noise Monitoring On Label"}
            : std::vector<std::wstring>{L"Ambient Sensitivity Overlay"};
    items.insert(items.end(), more.begin(), more.end());
    return items;
}

// Strings that must have text once both the global entry and the layout are loaded into the string
// table. The test does not care which of the two supplies a key.
const wchar_t* const kGlobalKeys[] = {
    L"Application Title", L"Menu Help", L"Menu About", L"Menu Devices", L"Tray Disable Process",
    L"Tray Enable Process", L"Tray Restore Panel", L"Tray Exit", L"Tray Hover Enabled", L"Tray Hover Disabled",
    L"About Panel Version", L"About Product Version", L"Watchdog Warning", L"GlobalString_UserPreset",
    L"Kern_DeviceTestFail", L"DevSel Title", L"DevSel Test Button", L"DevSel Instructions", L"DevSel Use Button",
};

// Widens the path one char at a time, which is right for ASCII only, so NUV_SKINS_DIR has to be an
// ASCII path.
std::wstring Path(const Edition& edition)
{
    const std::string path = std::string(NUV_SKINS_DIR) + "/" + edition.base + ".zip";
    return std::wstring(path.begin(), path.end());
}

// Same char-by-char widening as in Path(), enough for the ASCII names in kEditions.
std::wstring Wide(const char* text) { return std::wstring(text, text + strlen(text)); }

// Each test gets a new fixture and so reads the archive afresh; switching the language in one test
// cannot reach the sources of the next. The string table is a singleton and does not get that for
// free, hence the clearing before and after.
class SampleSkin : public ::testing::TestWithParam<Edition>
{
protected:
    void SetUp() override
    {
        const Edition& edition = GetParam();
        // A fatal failure here keeps the test body from running, so the bodies may use m_layout
        // without asking whether it opened. TearDown still runs.
        ASSERT_TRUE(m_layout.OpenFile(Path(edition).c_str(), (Wide(edition.base) + L".xml").c_str()))
            << "run the build: it writes the sample skins";
        ASSERT_TRUE(m_global.OpenFile(Path(edition).c_str(), L"Nuv_Global_Strings.xml"));
        // The string table outlives the fixture. Without this, text loaded by an earlier test in
        // the same process could satisfy a lookup that this skin does not fill.
        NuvStringHandler::Instance().ClearForTesting();
    }
    // Leaves nothing behind for later tests in the process, such as the German text loaded by
    // TranslatesIntoGermanAndFillsTheStringTable.
    void TearDown() override { NuvStringHandler::Instance().ClearForTesting(); }

    // Gives null for a name the skin lacks. Rect() and the getters chained onto the result need a
    // real item, so assert first where the name may be missing.
    INuvSkinningItem* Item(const std::wstring& name)
    {
        INuvSkinningItem* item = nullptr;
        return m_layout.FindItem(name.c_str(), item) ? item : nullptr;
    }
    // Needs a non-null item that has a placement; neither is checked here.
    static NuvSkinRect Rect(INuvSkinningItem* item)
    {
        INuvSkinningPlacement* placement = nullptr;
        item->GetPlacement(placement);
        return placement->GetRect();
    }
    // Null means the property is absent, which the tests keep apart from one that is present and
    // false. Reads m_layout only; the tests of other entries bring their own lambda for their own
    // source.
    const NuvSkinningValue* Property(const wchar_t* name)
    {
        INuvSkinningProperty* property = nullptr;
        return m_layout.FindProperty(name, property) ? property->GetValue() : nullptr;
    }

    // Every state of the list has an image of exactly the item's size.
    void ExpectStates(const std::wstring& name, const std::vector<std::wstring>& states)
    {
        INuvSkinningItem* item = Item(name);
        // A fatal assertion leaves this helper only. The calling test goes on with its next item,
        // so one run reports more than the first bad one.
        ASSERT_NE(item, nullptr) << Utf8(name);
        const NuvSkinRect rect = Rect(item);
        for (const std::wstring& state : states)
        {
            INuvSkinningImage* image = nullptr;
            ASSERT_TRUE(item->FindImage(image, state.c_str())) << Utf8(name) << " " << Utf8(state);
            EXPECT_EQ(int32_t(image->GetWidth()), rect.width) << Utf8(name) << " " << Utf8(state);
            EXPECT_EQ(int32_t(image->GetHeight()), rect.height) << Utf8(name) << " " << Utf8(state);
        }
        // With each listed state found above, an equal count means that there are no further
        // images. A button in ActionButtons that had an "On" image as well would fail here.
        EXPECT_EQ(item->GetDescription().imageFiles.size(), states.size()) << Utf8(name);
    }

    // The messages go to a narrow stream, so wide names are converted before they are streamed.
    static std::string Utf8(const std::wstring& text) { return WideToUtf8(text); }

    // The edition's <Base>.xml. Its ReadFile also fetches the raw bytes of other entries in the
    // same archive, such as <Base>_Plain.xml and <Base>_Settings.xml.
    NuvSkinningXMLSource m_layout;
    // The global strings, a second entry of the same archive. It has an item collection of its
    // own, so its language has to be set separately.
    NuvSkinningXMLSource m_global;
};

// Collects the names first and checks them in one loop with a non-fatal expectation, so a single
// run lists each missing item.
TEST_P(SampleSkin, HasEveryItemThePanelsLookUp)
{
    const Edition& edition = GetParam();
    std::vector<std::wstring> names = ToggleButtons(edition.kind);
    const std::vector<std::wstring> actions = ActionButtons(edition.kind);
    const std::vector<std::wstring> others = OtherItems(edition.kind);
    names.insert(names.end(), actions.begin(), actions.end());
    names.insert(names.end(), others.begin(), others.end());
    for (const auto& [group, sliders] : Sliders(edition.kind))
    {
        // The Voice sliders stand under the empty key, for which there is no group item to look
        // up.
        if (!group.empty())
            names.push_back(group);
        for (const std::wstring& slider : sliders)
        {
            // The tables hold bare names. "Clarity Level" requires both "Clarity Level Slider" and
            // "Clarity Level Label".
            names.push_back(slider + L" Slider");
            names.push_back(slider + L" Label");
        }
    }
    // Each speaker-content preset must also be an item with the same id, since the preset's
    // display text is read from that item further down.
    for (const std::string& preset : edition.presets)
        names.push_back(Utf8ToWide(preset));
    for (const std::wstring& name : names)
        EXPECT_NE(Item(name), nullptr) << Utf8(name);
    EXPECT_NE(m_layout.GetDefaultFontColor().size(), 0u);
    EXPECT_EQ(m_layout.GetDefaultFontFace(), L"Tahoma");
    EXPECT_EQ(m_layout.GetDefaultFontSize(), L"9pt");
    EXPECT_EQ(m_layout.GetDefaultFontColor().size(), 9u); // "#AARRGGBB"

    // Preset ids name their display text.
    for (const std::string& preset : edition.presets)
        EXPECT_NE(Item(Utf8ToWide(preset))->GetText(), nullptr) << preset;
    // The STREQ form compares the characters; a plain EQ on two wide pointers would compare
    // addresses.
    EXPECT_STREQ(Item(L"About Link URL")->GetText(), L"https://www.example.com/");
}

// Checks the geometry between the two windows, the tab and the spawn point, then that an item name
// leads to one item.
TEST_P(SampleSkin, WindowsAreTopLevelAtTheOriginAndNamesAreUnique)
{
    for (const wchar_t* window : {L"Application Window", L"Advanced Window"})
    {
        INuvSkinningItem* item = Item(window);
        ASSERT_NE(item, nullptr);
        INuvSkinningItem* parent = nullptr;
        // False is the wanted answer: a window with a parent would not be top level.
        EXPECT_FALSE(item->GetParent(parent));
        const NuvSkinRect rect = Rect(item);
        EXPECT_EQ(rect.x, 0);
        EXPECT_EQ(rect.y, 0);
        EXPECT_GT(rect.width, 0);
        EXPECT_GT(rect.height, 0);
        INuvSkinningClipping* clipping = nullptr;
        EXPECT_TRUE(item->GetClipping(clipping));
        const auto& clip = item->GetDescription().clipEntries;
        // Fatal, because the next line reads clip[0].
        ASSERT_EQ(clip.size(), 1u);
        // The one clip entry has to cover the whole window. A window of 400 by 300 expects
        // "0,0,400,300", with no spaces after the commas.
        EXPECT_EQ(clip[0].area, L"0,0," + std::to_wstring(rect.width) + L"," + std::to_wstring(rect.height));
    }
    INuvSkinningProperty* title = nullptr;
    ASSERT_TRUE(Item(L"Application Window")->FindProperty(L"Title", title));
    EXPECT_EQ(title->GetValue()->text, GetParam().application);

    // The drawer closes by the tab's y, so the window is content plus tab high.
    const NuvSkinRect advanced = Rect(Item(L"Advanced Window")), tab = Rect(Item(L"Tab"));
    // The tab's lower edge is the window's lower edge. With the tab at y 180 and 20 high, the
    // window has to be 200 high.
    EXPECT_EQ(tab.y + tab.height, advanced.height);
    INuvSkinningItem* tabParent = nullptr;
    ASSERT_TRUE(Item(L"Tab")->GetParent(tabParent));
    EXPECT_STREQ(tabParent->GetName(), L"Advanced Window");
    EXPECT_STREQ(Item(L"Tab")->GetText(), L"Advanced");
    // The tab's normal image has an empty state name, so L"" is a state here and not a missing
    // value.
    ExpectStates(L"Tab", {L"", L"Hover"});

    // The drawer hangs under the main window.
    INuvSkinningItem* spawn = Item(L"Advanced Spawn Point");
    // The main window starts at y 0, so its height is the first row below it, where the drawer
    // belongs.
    EXPECT_EQ(Rect(spawn).y, Rect(Item(L"Application Window")).height);
    // The spawn point only marks a position; an image would make it a visible item.
    EXPECT_TRUE(spawn->GetDescription().imageFiles.empty());

    // Names are folded to lower case before they go in, so "Tab" and "TAB" count as a duplicate. A
    // failure message therefore shows the folded name.
    std::set<std::wstring> seen;
    INuvSkinningItemCollection* items = nullptr;
    m_layout.GetItems(items);
    for (int32_t i = 0; i < items->GetCount(); ++i)
    {
        INuvSkinningItem* item = nullptr;
        items->GetItem(i, item);
        std::wstring name = item->GetName();
        if (name == L"Pin") // every slider finds its own among its children
            continue;
        std::transform(name.begin(), name.end(), name.begin(), ::towlower);
        EXPECT_TRUE(seen.insert(name).second) << Utf8(name);
    }
}

// Checks first that each image file named by an item was resolved, then the states and sizes item
// by item.
TEST_P(SampleSkin, EveryImageResolvesAtTheSizesThePanelsDraw)
{
    const Kind kind = GetParam().kind;
    INuvSkinningItemCollection* items = nullptr;
    m_layout.GetItems(items);
    for (int32_t i = 0; i < items->GetCount(); ++i)
    {
        INuvSkinningItem* item = nullptr;
        items->GetItem(i, item);
        const NuvSkinItemDescription& description = item->GetDescription();
        // One resolved image for each file name in the description; a file that could not be
        // resolved leaves the two counts unequal.
        EXPECT_EQ(description.images.size(), description.imageFiles.size()) << Utf8(item->GetName());
    }
    // The complete set for a toggle. ExpectStates also compares the count, so a seventh image
    // fails just as a missing one does.
    const std::vector<std::wstring> toggle = {L"Off", L"On", L"Hover_Off", L"Hover_On", L"Disabled_Off",
                                              L"Disabled_On"};
    for (const std::wstring& name : ToggleButtons(kind))
        ExpectStates(name, toggle);
    for (const std::wstring& name : ActionButtons(kind))
        ExpectStates(name, {L"Off", L"Hover_Off", L"Disabled_Off"});
    for (const wchar_t* meter : {L"Left Meter", L"Right Meter"})
    {
        ExpectStates(meter, {L"On", L"Off"});
        const NuvSkinRect rect = Rect(Item(meter));
        // The shape shows the direction of the meter. The comparison is strict, so a square one
        // fails as well.
        EXPECT_GT(rect.height, rect.width) << "vertical";
    }

    for (const auto& [group, sliders] : Sliders(kind))
    {
        for (const std::wstring& name : sliders)
        {
            INuvSkinningItem* slider = Item(name + L" Slider");
            // Fatal, because Rect() below dereferences the slider.
            ASSERT_NE(slider, nullptr) << Utf8(name);
            ExpectStates(name + L" Slider", {L"Off", L"On", L"Disabled_Off", L"Disabled_On"});
            const NuvSkinRect rect = Rect(slider);
            EXPECT_GT(rect.width, rect.height) << "horizontal";
            INuvSkinningItem* parent = nullptr;
            ASSERT_TRUE(slider->GetParent(parent));
            // The std::wstring on the right makes this a comparison of text and not of pointers.
            EXPECT_EQ(parent->GetName(), group.empty() ? std::wstring(L"Advanced Window") : group);
            if (!group.empty())
            {
                INuvSkinningItem* found = nullptr;
                // Only the result of FindChild counts here. Slider and label both have to hang
                // directly off the group, not merely exist somewhere in the skin.
                EXPECT_TRUE(Item(group)->FindChild((name + L" Slider").c_str(), found));
                EXPECT_TRUE(Item(group)->FindChild((name + L" Label").c_str(), found));
            }
            else
            {
                // The panel hides these sliders; their labels go with them.
                INuvSkinningItem* label = nullptr;
                ASSERT_TRUE(slider->FindChild((name + L" Label").c_str(), label));
                // The label sits above its slider: its top must have the smaller y.
                EXPECT_LT(Rect(label).y, rect.y);
            }
            INuvSkinningItem* pin = nullptr;
            ASSERT_TRUE(slider->FindChild(L"Pin", pin));
            INuvSkinningImage* image = nullptr;
            // A pin has a single look, stored under the empty state name.
            ASSERT_TRUE(pin->FindImage(image, L""));
            EXPECT_EQ(pin->GetDescription().positionVertical, L"center");
            // Centres the pin on the slider. With a slider at y 100 and 20 high and a pin image 14
            // high, the pin belongs at 100 + (20 - 14) / 2 = 103. An odd difference rounds down:
            // an image 15 high gives 102. The pin's rectangle is thus in the same coordinates as
            // the slider's, not relative to it.
            EXPECT_EQ(Rect(pin).y, rect.y + (rect.height - int32_t(image->GetHeight())) / 2);
        }
    }
    if (kind == Kind::Voice)
    {
        // Both sliders take the same rectangle, so either of them appears in the same place when
        // the other is hidden.
        EXPECT_EQ(Rect(Item(L"Clarity Level Slider")), Rect(Item(L"Extra VXL Level Slider")));
        // The overlay has to cover the slider exactly; any difference in position or size fails.
        const NuvSkinRect overlay = Rect(Item(L"Ambient Sensitivity Overlay"));
        const NuvSkinRect slider = Rect(Item(L"Ambient Sensitivity Slider"));
        EXPECT_EQ(overlay, slider);
    }
}

// Adds each offset property to the button's normal position and checks where the button lands, so
// the numbers in the skin may change as long as the rows and columns still close up.
TEST_P(SampleSkin, OffsetsCloseUpTheRowsAndColumnsAroundAHiddenButton)
{
    const Kind kind = GetParam().kind;
    // A fatal assertion needs a function returning void, so a missing property is recorded as a
    // failure and read as 0, which leaves the button where it was. Both returns have to deduce the
    // same type, int.
    const auto offset = [&](const wchar_t* name, bool horizontal) {
        const NuvSkinningValue* value = Property(name);
        EXPECT_NE(value, nullptr) << Utf8(name);
        if (!value)
            return 0;
        // The panels read the direction from an "x" in the text.
        EXPECT_EQ(value->text.find(L'x') != std::wstring::npos, horizontal) << Utf8(name);
        return value->intValue;
    };
    // Voice has to leave before the lookups below: it has no "Headphones Button", and Rect() needs
    // a real item.
    if (kind == Kind::Voice)
    {
        EXPECT_EQ(Property(L"Ext No Int Offset"), nullptr);
        return;
    }
    const NuvSkinRect in = Rect(Item(L"Internal Speakers Button")), ex = Rect(Item(L"External Speakers Button")),
                      hp = Rect(Item(L"Headphones Button"));
    if (kind == Kind::Sound)
    {
        // The centre is kept as the sum of the outer x values, twice the midpoint, which avoids
        // halving. Buttons at 10, 50 and 90 give pitch 40 and centre 100. Without the internal
        // one, 50 and 90 both move by -20 to 30 and 70; without the external one, 10 moves by +20
        // and 90 by -20, again to 30 and 70. Both pairs are 40 apart and add up to 100.
        const int32_t pitch = ex.x - in.x, centre = in.x + hp.x;
        // The three buttons must be evenly spaced, or a single pitch would not describe the row
        // and the checks below would mean nothing.
        ASSERT_EQ(hp.x - ex.x, pitch);
        // Without internal speakers, and without external ones: two buttons
        // a pitch apart, centred where the three stood.
        const int32_t ext2 = ex.x + offset(L"Ext No Int Offset", true);
        const int32_t hp2 = hp.x + offset(L"Headphone No Int Offset", true);
        EXPECT_EQ(hp2 - ext2, pitch);
        EXPECT_EQ(ext2 + hp2, centre);
        const int32_t int3 = in.x + offset(L"Int No Ext Offset", true);
        const int32_t hp3 = hp.x + offset(L"Headphone No Ext Offset", true);
        EXPECT_EQ(hp3 - int3, pitch);
        EXPECT_EQ(int3 + hp3, centre);
        // Without the game content, music and movie move up to the 3D button.
        const NuvSkinRect music = Rect(Item(L"Music Button")), movie = Rect(Item(L"Movie Button")),
                          game = Rect(Item(L"Game Button")), three = Rect(Item(L"3D Button"));
        // With music at 10, movie at 50, game at 90 and 3D at 130, the pitch is 40. Without game,
        // music moves to 50 and movie to 90, and the 3D button stays next to them at 130.
        const int32_t contentPitch = movie.x - music.x;
        EXPECT_EQ(music.x + offset(L"Music No Game Offset", true), game.x - contentPitch);
        EXPECT_EQ(movie.x + offset(L"Movie No Game Offset", true), game.x);
        EXPECT_EQ(three.x - game.x, contentPitch);
        // Checks the parsed value and the raw text, so a text that merely happens to parse as
        // false does not pass.
        EXPECT_FALSE(Property(L"ContentSpeakerDefaults")->boolValue);
        EXPECT_EQ(Property(L"ContentSpeakerDefaults")->text, L"false");
        return;
    }
    // Voice Pro: a column that closes up at the top; the internal button,
    // which carries its label, never moves.
    EXPECT_EQ(ex.x, in.x);
    // Example with internal, external and headphones at y 100, 140 and 180. Without the internal
    // button the other two both move by -40, to 100 and 140. Without the external one the
    // headphones alone move by -40, to 140.
    EXPECT_EQ(hp.x, in.x);
    EXPECT_EQ(ex.y + offset(L"Ext No Int Offset", false), in.y);
    EXPECT_EQ(hp.y + offset(L"Headphone No Int Offset", false), ex.y);
    // The offset has to be zero, yet the property must still exist, and its text must hold no "x",
    // or the lambda reports a failure.
    EXPECT_EQ(in.y + offset(L"Int No Ext Offset", false), in.y);
    EXPECT_EQ(hp.y + offset(L"Headphone No Ext Offset", false), ex.y);
    INuvSkinningItem* label = nullptr;
    ASSERT_TRUE(Item(L"Internal Speakers Button")->FindChild(L"Internal Speakers Button Label", label));
    // The game offsets belong to the Sound skins only, so here the property has to be absent, not
    // zero.
    EXPECT_EQ(Property(L"Music No Game Offset"), nullptr);
}

// Pins the properties of the plain <Base>.xml. The variant entries checked further down turn some
// of them over.
TEST_P(SampleSkin, ApplicationPropertiesNameTheEditionAndKeepTheWindowsLayered)
{
    const Edition& edition = GetParam();
    ASSERT_NE(Property(L"Application"), nullptr);
    EXPECT_EQ(Property(L"Application")->text, edition.application);
    EXPECT_FALSE(Property(L"KernelController")->boolValue);
    EXPECT_TRUE(Property(L"TrayIcon")->boolValue);
    EXPECT_EQ(Property(L"UserPresets")->text, L"true");
    ASSERT_NE(Property(L"DisableFontColor"), nullptr);
    NuvSkinningColor grey;
    grey.Parse(Property(L"DisableFontColor")->text.c_str());
    // The top byte of the ARGB value is the alpha: 0xFF808080 shifted right by 24 leaves 0xFF.
    EXPECT_EQ(grey.GetValue().argb >> 24, 0xFFu) << "opaque";
    // These must be absent, not false. "Transparency" and the low frame rate names are what the
    // _Opaque and _LowFps entries add. The spelling has to match the skins letter for letter,
    // since the names are used as lookup keys.
    for (const wchar_t* absent :
         {L"Transparency", L"LowFPS", L"Help", L"Watchdog_0", L"LowFPSAdvanced", L"LowFAVPADVanced"})
        EXPECT_EQ(Property(absent), nullptr) << Utf8(absent);
    // Only ZyraHD names a default, and it has to be one of the presets Grid() builds for that
    // edition. The base is wrapped in std::string so that == compares text and not addresses.
    const NuvSkinningValue* defaultSetting = Property(L"DefaultSetting");
    if (std::string(edition.base) == "ZyraHD")
    {
        ASSERT_NE(defaultSetting, nullptr);
        EXPECT_EQ(defaultSetting->text, L"Internal_Movie_Default");
    }
    else
        EXPECT_EQ(defaultSetting, nullptr);
}

// The tests open these entries by name; the program reads only <Base>.xml.
TEST_P(SampleSkin, OpaqueAndLowFrameRateEntriesCarryWhatTheyPromise)
{
    const Edition& edition = GetParam();
    const std::wstring base = Wide(edition.base);
    NuvSkinningXMLSource opaque;
    NuvSkinningXMLSource lowFps;
    const bool opaqueOpened = opaque.OpenFile(Path(edition).c_str(), (base + L"_Opaque.xml").c_str());
    const bool lowFpsOpened = lowFps.OpenFile(Path(edition).c_str(), (base + L"_LowFps.xml").c_str());
    // The Voice entries keep "Tab": VoiceEntriesDifferOnlyInTheirRow checks them.
    if (edition.kind == Kind::Voice)
        return;
    ASSERT_TRUE(opaqueOpened);
    ASSERT_TRUE(lowFpsOpened);
    // Voice Pro uses another property name than the Sound skins for the drawer's low frame rate
    // switch, so the name is chosen by kind and used for both entries.
    const wchar_t* advancedProperty = edition.kind == Kind::VoicePro ? L"LowFAVPADVanced" : L"LowFPSAdvanced";
    // Like the fixture's Property(), but for any source. Null stands for an absent property, which
    // the checks below tell apart from a false one.
    auto property = [](NuvSkinningXMLSource& source, const wchar_t* name) -> const NuvSkinningValue* {
        INuvSkinningProperty* found = nullptr;
        return source.FindProperty(name, found) && found ? found->GetValue() : nullptr;
    };
    auto has = [](NuvSkinningXMLSource& source, const wchar_t* name) {
        INuvSkinningItem* item = nullptr;
        return source.FindItem(name, item) && item;
    };

    ASSERT_NE(property(opaque, L"Transparency"), nullptr);
    EXPECT_FALSE(property(opaque, L"Transparency")->boolValue);
    // The opaque entry must not slip into low frame rate behaviour: it changes transparency and
    // keeps the ordinary tab.
    EXPECT_EQ(property(opaque, L"LowFPS"), nullptr);
    EXPECT_EQ(property(opaque, advancedProperty), nullptr);
    EXPECT_TRUE(has(opaque, L"Tab"));
    EXPECT_FALSE(has(opaque, L"Tab Close"));

    ASSERT_NE(property(lowFps, L"Transparency"), nullptr);
    EXPECT_FALSE(property(lowFps, L"Transparency")->boolValue);
    ASSERT_NE(property(lowFps, L"LowFPS"), nullptr);
    EXPECT_TRUE(property(lowFps, L"LowFPS")->boolValue);
    ASSERT_NE(property(lowFps, advancedProperty), nullptr);
    EXPECT_TRUE(property(lowFps, advancedProperty)->boolValue);
    // In these skins the low frame rate entry has "Tab Close" in place of "Tab"; having both or
    // neither fails.
    EXPECT_FALSE(has(lowFps, L"Tab"));
    EXPECT_TRUE(has(lowFps, L"Tab Close"));
    // The slider groups stay in the drawer although its tab is replaced.
    EXPECT_TRUE(has(lowFps, L"Advanced ZYRAHD Controls"));
}

// The panels' tests without a tray icon, minimising on Close and without
// user presets open this entry; apart from those three properties it is
// <Base>.xml.
TEST_P(SampleSkin, PlainEntryDiffersOnlyInTrayIconMinimizeOnCloseAndUserPresets)
{
    const std::wstring base = Wide(GetParam().base);
    // Reads in two steps: the call with a null buffer supplies the size, the second fills a buffer
    // of that size. A missing or empty entry gives an empty string.
    auto text = [&](const std::wstring& entry) {
        int32_t size = 0;
        if (!m_layout.ReadFile(entry.c_str(), size, nullptr) || size <= 0)
            return std::string();
        std::string bytes(size_t(size), '\0');
        m_layout.ReadFile(entry.c_str(), size, bytes.data());
        return bytes;
    };
    // Takes the layout by value, so the caller's copy stays whole. Removes the first occurrence
    // only and returns the text unchanged when there is none.
    auto without = [](std::string layout, const std::string& line) {
        const size_t at = layout.find(line);
        if (at != std::string::npos)
            layout.erase(at, line.size());
        return layout;
    };
    const std::string layout = text(base + L".xml");
    const std::string plain = text(base + L"_Plain.xml");
    ASSERT_FALSE(plain.empty());
    // The Voice edition's entry drops "TrayIcon" and sets "UserPresets" false
    // instead; its lines are checked with the Voice entries.
    if (GetParam().kind != Kind::Voice)
    {
        const std::string trayOn = "<Property Name=\"TrayIcon\">true</Property>";
        const std::string trayOff = "<Property Name=\"TrayIcon\">false</Property>";
        ASSERT_NE(layout.find(trayOn), std::string::npos);
        // The line break in front goes with the line; otherwise an empty line would remain and the
        // comparison would fail.
        std::string expected = without(layout, "\r\n    <Property Name=\"UserPresets\">true</Property>");
        // The find cannot miss: the text was asserted to be in the layout, and the line just
        // removed does not contain it.
        expected.replace(expected.find(trayOn), trayOn.size(), trayOff);
        // If the plain entry lacked "MinimizeOnClose", without() would change nothing and this
        // line could still pass; the fatal check on the opened source below catches that case.
        EXPECT_EQ(without(plain, "\r\n    <Property Name=\"MinimizeOnClose\">true</Property>"), expected);
    }

    // What the panels read: no tray icon, Close minimises, no user presets.
    NuvSkinningXMLSource source;
    ASSERT_TRUE(source.OpenFile(Path(GetParam()).c_str(), (base + L"_Plain.xml").c_str()));
    INuvSkinningProperty* property = nullptr;
    // Absent and false both count as no tray icon, because the Voice entry drops the property and
    // the others set it to false. The order of the || keeps the property from being read when it
    // was not found.
    EXPECT_TRUE(!source.FindProperty(L"TrayIcon", property) || !property->GetValue()->boolValue);
    ASSERT_TRUE(source.FindProperty(L"MinimizeOnClose", property));
    EXPECT_TRUE(property->GetValue()->boolValue);
    EXPECT_TRUE(!source.FindProperty(L"UserPresets", property) || !property->GetValue()->boolValue);
    INuvSkinningItem* window = nullptr;
    EXPECT_TRUE(source.FindItem(L"Advanced Window", window));
}

// Switches both sources to German before the string table is filled, then checks item text, tool
// tips and table entries.
TEST_P(SampleSkin, TranslatesIntoGermanAndFillsTheStringTable)
{
    INuvSkinningItemCollection* items = nullptr;
    m_layout.GetItems(items);
    items->SetLanguage(L"de-DE");
    // The same pointer now refers to the global collection. The first SetLanguage did not reach
    // it, as it belongs to another source.
    m_global.GetItems(items);
    items->SetLanguage(L"de-DE");

    EXPECT_STREQ(Item(L"Tab")->GetText(), L"Erweitert");
    EXPECT_STREQ(Item(L"Power Button")->GetToolTip(), GetParam().kind == Kind::Voice
                                                          ? L"Sprachverbesserung ein- oder ausschalten"
                                                          : L"Klangverbesserung ein- oder ausschalten");
    // The Sound skins keep the content captions in separate label items, while the other kinds are
    // checked on text that the button itself carries.
    if (GetParam().kind == Kind::Sound)
        EXPECT_STREQ(Item(L"Music Button Label")->GetText(), L"Musik");
    else
        EXPECT_STREQ(Item(L"Internal Speakers Button")->GetText(), L"Interne Lautsprecher");
    // The escape keeps the source file ASCII while checking that a letter outside ASCII survives
    // the way from the XML to the tool tip.
    EXPECT_STREQ(Item(L"Close Button")->GetToolTip(), L"Schlie\u00dfen");

    NuvStringHandler& strings = NuvStringHandler::Instance();
    strings.LoadStrings(&m_global);
    strings.LoadStrings(&m_layout);
    // An empty result counts as a missing string.
    for (const wchar_t* key : kGlobalKeys)
        EXPECT_STRNE(strings.GetString(key), L"") << Utf8(key);
    EXPECT_STREQ(strings.GetString(L"Menu Help"), L"Hilfe");
    EXPECT_STREQ(strings.GetString(L"Application Title"), GetParam().application);
    // "About Info" is a layout item and not one of kGlobalKeys, so it is checked on its own.
    EXPECT_STRNE(strings.GetString(L"About Info"), L"");
}

// Every control name the catalogue knows, and each one's value names.
std::map<std::string, TechControlDescriptor> Catalogue()
{
    std::vector<std::unique_ptr<INuvTechStringsWrapper>> wrappers;
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_AurelGlobal>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_AurVoice>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_AMHD>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_ZYRAHD>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_RDII>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_RDHP>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_RC3D>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_SPHR>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_LVW>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_PEAKRA>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_VXL>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_VXLPLUS>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_NUV3D>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_Basquo>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_GEQ>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_PEQ51>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_HPF>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_HL>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_GKERN>());
    wrappers.push_back(std::make_unique<NuvTechStringsWrapper_GPAPO>());
    std::map<std::string, TechControlDescriptor> catalogue;
    for (const auto& wrapper : wrappers)
    {
        NuvStringList names;
        wrapper->GetControlNames(names);
        for (const std::string& name : names)
        {
            TechControlDescriptor descriptor;
            // A name without a descriptor is left out, so a preset that uses it fails as unknown
            // to the catalogue.
            if (wrapper->GetDescriptorByName(name.c_str(), descriptor))
                catalogue[name] = descriptor;
        }
    }
    return catalogue;
}

// Loads the settings entry through the real settings manager and checks each preset value against
// the catalogue: its name, and either its value name or its range.
TEST_P(SampleSkin, SettingsLoadWithPresetsTheCatalogueKnows)
{
    const Edition& edition = GetParam();
    const std::wstring entry = Wide(edition.base) + L"_Settings.xml";
    int32_t size = 0;
    ASSERT_TRUE(m_layout.ReadFile(entry.c_str(), size, nullptr));
    std::string bytes(static_cast<size_t>(size), '\0');
    ASSERT_TRUE(m_layout.ReadFile(entry.c_str(), size, bytes.data()));
    NuvSettingsManager settings;
    {
        // Load() takes a file path, so the archived bytes are written out first. The braces end
        // the scratch file's life right after loading; the presets are queried later, from the
        // manager alone.
        const nuv::testing::ScratchFile file(entry, bytes);
        ASSERT_TRUE(file.IsReady());
        ASSERT_TRUE(settings.Load(WideToUtf8(file.Path())));
    }
    NuvStringList names;
    settings.GetPresetNames(names);
    // The exact sequence is the edition's presets, then the live one, then "Configuration". That
    // makes 18 names for AurelSound (16 + 1 + 1), 17 for ZyraHD, 7 for AurelVoicePro and 3 for
    // AurelVoice.
    std::vector<std::string> expected = edition.presets;
    // A base preset of the skin that no item names: its menu text is the
    // tail of its name.
    const bool live = std::string(edition.base) == "AurelSound";
    if (live)
        expected.push_back("Internal_Music_Live");
    if (edition.kind != Kind::Voice)
        expected.push_back("Configuration");
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), expected);

    if (live)
    {
        INuvSkinningItem* item = nullptr;
        EXPECT_FALSE(m_layout.FindItem(L"Internal_Music_Live", item));
    }
    const std::map<std::string, TechControlDescriptor> catalogue = Catalogue();
    for (const std::string& preset : edition.presets)
    {
        NuvUTSControlSettings values;
        ASSERT_TRUE(settings.GetPreset(preset, values));
        EXPECT_GE(values.size(), 7u);
        for (const NuvUTSControlValue& value : values)
        {
            const auto found = catalogue.find(value.m_name);
            // Fatal, because found is dereferenced on the next line.
            ASSERT_NE(found, catalogue.end()) << preset << ": " << value.m_name;
            const TechEnumNames& names = found->second.enumeration;
            if (value.IsText())
            {
                // One past the last value name, and also find_if's "not found" result. A control
                // without value names has an empty range, so a text value for it fails.
                const auto* end = names.valueNames + names.count;
                EXPECT_NE(std::find_if(names.valueNames, end,
                                       [&](const char* n) { return value.m_textValue == n; }),
                          end)
                    << preset << ": " << value.m_name << " = " << value.m_textValue;
            }
            else
            {
                // A number is accepted only for a control without value names, and both ends of
                // its range are allowed.
                EXPECT_EQ(names.count, 0) << value.m_name << " takes a value name";
                EXPECT_GE(value.m_intValue, found->second.min) << value.m_name;
                EXPECT_LE(value.m_intValue, found->second.max) << value.m_name;
            }
        }
    }
    if (edition.kind != Kind::Voice)
    {
        NuvUTSControlSettings configuration;
        ASSERT_TRUE(settings.GetConfiguration(configuration));
        for (const NuvUTSControlValue& value : configuration)
        {
            // Searching backwards from position 0 can match only at the start, so this tests for
            // the prefix without scanning the whole name.
            EXPECT_EQ(value.m_name.rfind("CONFIG-", 0), 0u) << value.m_name;
            EXPECT_TRUE(value.IsInteger()) << value.m_name;
        }
        // Fatal, because the next line dereferences the result of the same lookup.
        ASSERT_NE(configuration.Find("CONFIG-Unlock Speakers"), nullptr);
        EXPECT_EQ(configuration.Find("CONFIG-Unlock Speakers")->m_intValue, 1);
        EXPECT_EQ(configuration.Find("CONFIG-Steadvol Internal Button")->m_intValue, 1);
        EXPECT_EQ(configuration.Find("CONFIG-Korvia")->m_intValue, 0);
    }
}

// Names each instance after its base instead of an index, so a failure shows the edition. The
// bases must be unique and made of letters and digits, as the framework demands of parameter
// names.
INSTANTIATE_TEST_SUITE_P(Editions, SampleSkin, ::testing::ValuesIn(kEditions),
                         [](const ::testing::TestParamInfo<Edition>& info) { return std::string(info.param.base); });

// The entry's lines, as the generator wrote them (CR LF).
std::vector<std::string> EntryLines(const std::wstring& archive, const std::wstring& entry)
{
    // The custom deleter closes the reader on the early returns too.
    std::unique_ptr<ZipReader, ZipReaderCloser> reader(ZipReader::Open(archive.c_str(), nullptr));
    int32_t index = -1;
    ZipEntryInfo info;
    if (!reader || ZipReader::FindEntry(reader.get(), entry.c_str(), false, &index, &info) != ZipOk)
        return {};
    std::string bytes(size_t(info.uncompressedSize), '\0');
    if (ZipReader::ExtractToMemory(reader.get(), index, bytes.data(), uint32_t(bytes.size())) != ZipOk)
        return {};
    std::vector<std::string> lines;
    // A last line without CR LF is kept: find then gives npos, the largest value, and min cuts it
    // to the size. "a\r\nb" yields "a" and "b", while "a\r\n" yields just "a" with no empty line
    // after it. Blank lines in the middle stay as empty strings.
    for (size_t at = 0; at < bytes.size();)
    {
        const size_t end = std::min(bytes.find("\r\n", at), bytes.size());
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The lines of a that b lacks, counted as a multiset, in a's order.
std::vector<std::string> LinesMissingFrom(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::multiset<std::string> rest(b.begin(), b.end());
    std::vector<std::string> missing;
    for (const std::string& line : a)
    {
        const auto found = rest.find(line);
        if (found == rest.end())
            missing.push_back(line);
        else
            rest.erase(found);
    }
    return missing;
}

// Must match the entry's text byte for byte, including the four leading spaces. There is no line
// break, because EntryLines strips it.
std::string PropertyLine(const char* name, const char* value)
{
    return std::string("    <Property Name=\"") + name + "\">" + value + "</Property>";
}

// The Voice panel's tests open these entries by name; the program reads only
// AurelVoice.xml. An entry that differed in an item too would let a test
// pass or fail for a reason its name does not say.
TEST(SampleSkinVoiceEntries, VoiceEntriesDifferOnlyInTheirRow)
{
    // What one entry may differ in. Both lists follow the order of the lines in the file they come
    // from, as LinesMissingFrom keeps that order and the vectors are compared whole.
    struct Row
    {
        const wchar_t* entry;
        std::vector<std::string> removed;
        std::vector<std::string> added;
    };
    const Row rows[] = {
        {L"AurelVoice_Opaque.xml", {}, {PropertyLine("Transparency", "false")}},
        {L"AurelVoice_LowFps.xml",
         {},
         {PropertyLine("Transparency", "false"), PropertyLine("LowFPS", "true"),
          PropertyLine("LowFPSAdvanced", "true")}},
        {L"AurelVoice_Kernel.xml",
         {PropertyLine("KernelController", "false")},
         {PropertyLine("KernelController", "true")}},
        {L"AurelVoice_Plain.xml",
         {PropertyLine("TrayIcon", "true"), PropertyLine("UserPresets", "true")},
         {PropertyLine("UserPresets", "false"), PropertyLine("MinimizeOnClose", "true")}},
    };
    const std::wstring archive = Path(kEditions[1]);
    const std::vector<std::string> program = EntryLines(archive, L"AurelVoice.xml");
    // Guards against an empty or cut-off base entry, with which the differences below would say
    // nothing useful.
    ASSERT_GT(program.size(), 100u) << "run the build: it writes the sample skins";
    for (const Row& row : rows)
    {
        // Adds the entry's name to any failure in this round, since the assertions themselves are
        // the same for each row.
        SCOPED_TRACE(WideToUtf8(row.entry));
        const std::vector<std::string> entry = EntryLines(archive, row.entry);
        ASSERT_FALSE(entry.empty());
        EXPECT_EQ(LinesMissingFrom(program, entry), row.removed);
        EXPECT_EQ(LinesMissingFrom(entry, program), row.added);
    }
}

// What the panel reads of them through the skin source.
TEST(SampleSkinVoiceEntries, VoiceEntriesReadAsTheirRowSays)
{
    const std::wstring archive = Path(kEditions[1]);
    // The fatal assertion leaves the lambda only, so the test carries on after a failed open and
    // the property checks below report the missing values.
    auto open = [&](const wchar_t* entry, NuvSkinningXMLSource& source) {
        ASSERT_TRUE(source.OpenFile(archive.c_str(), entry)) << WideToUtf8(entry);
    };
    auto property = [](NuvSkinningXMLSource& source, const wchar_t* name) -> const NuvSkinningValue* {
        INuvSkinningProperty* found = nullptr;
        return source.FindProperty(name, found) && found ? found->GetValue() : nullptr;
    };
    auto has = [](NuvSkinningXMLSource& source, const wchar_t* name) {
        INuvSkinningItem* item = nullptr;
        return source.FindItem(name, item) && item;
    };

    NuvSkinningXMLSource opaque, lowFps, kernel, plain;
    open(L"AurelVoice_Opaque.xml", opaque);
    open(L"AurelVoice_LowFps.xml", lowFps);
    open(L"AurelVoice_Kernel.xml", kernel);
    open(L"AurelVoice_Plain.xml", plain);

    ASSERT_NE(property(opaque, L"Transparency"), nullptr);
    EXPECT_FALSE(property(opaque, L"Transparency")->boolValue);
    for (const wchar_t* name : {L"LowFPS", L"LowFPSAdvanced"})
    {
        ASSERT_NE(property(lowFps, name), nullptr) << WideToUtf8(name);
        EXPECT_TRUE(property(lowFps, name)->boolValue) << WideToUtf8(name);
    }
    EXPECT_FALSE(property(lowFps, L"Transparency")->boolValue);
    // The Voice drawer knows no "Tab Close": its tab stays.
    EXPECT_TRUE(has(lowFps, L"Tab"));
    EXPECT_FALSE(has(lowFps, L"Tab Close"));
    ASSERT_NE(property(kernel, L"KernelController"), nullptr);
    EXPECT_TRUE(property(kernel, L"KernelController")->boolValue);
    // Absent here, whereas the other editions' plain entries keep the property and set it to
    // false.
    EXPECT_EQ(property(plain, L"TrayIcon"), nullptr);
    ASSERT_NE(property(plain, L"UserPresets"), nullptr);
    // Present and "false", unlike "TrayIcon" above. The raw text is checked, so the value has to
    // be written out exactly like this.
    EXPECT_EQ(property(plain, L"UserPresets")->text, L"false");
    ASSERT_NE(property(plain, L"MinimizeOnClose"), nullptr);
    EXPECT_TRUE(property(plain, L"MinimizeOnClose")->boolValue);
}
} // namespace
