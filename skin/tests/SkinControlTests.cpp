// The skinned controls fed skin events directly, as the window would deliver
// them, over items of small layouts written here.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "INuvSkinningDrawer.h"
#include "NuvSkinnableButton.h"
#include "NuvSkinnableMeter.h"
#include "NuvSkinnableSlider.h"
#include "NuvSkinningXMLSource.h"
#include "SkinArchiveWriter.h"
#include "SkinFrame.h"

namespace
{
struct ItemImage
{
    const wchar_t* state; // null: the untagged image
    uint32_t argb;
};

// One opaque colour per image, so the frame shows which one an item drew.
constexpr uint32_t kOff = 0xFF800000, kOn = 0xFF008000, kHoverOff = 0xFF000080, kHoverOn = 0xFF808000,
                   kDisabledOff = 0xFF404040, kDisabledOn = 0xFF008080, kPlain = 0xFF800080, kPin = 0xFFFFFFFF,
                   kLabel = 0xFFFFFF00;

// A layout of top-level items, each with solid images of its own size.
class ControlLayout
{
public:
    // The item is appended to the top level with inner placed before its closing tag, and the
    // layout is returned so calls can be chained. Open writes the collected text, so items have to
    // be added before it.
    ControlLayout& Item(const std::wstring& name, NuvSkinRect rect, std::vector<ItemImage> images,
                        const std::wstring& inner = L"")
    {
        m_items += ItemXml(name, rect, images) + inner + L"</Item>";
        return *this;
    }
    // An item to nest inside another: pass it as the encloser's inner text.
    std::wstring Child(const std::wstring& name, NuvSkinRect rect, std::vector<ItemImage> images)
    {
        // Nothing is added to m_items here, but the images do go into the archive entries; the
        // returned text can be used in several items, which then share the same image files.
        return ItemXml(name, rect, images) + L"</Item>";
    }

    bool Open(const wchar_t* tag)
    {
        // The layout goes in last, once the image entries it names exist; entry names run from
        // i0.png upwards.
        m_entries.push_back({"Layout.xml", Layout(L"", m_items)});
        m_file = std::make_unique<ScratchArchive>(tag, MakeStoredZip(m_entries));
        return m_file->IsReady() && m_source.OpenFile(m_file->c_str(), nullptr);
    }

    INuvSkinningItem* operator[](const wchar_t* name)
    {
        INuvSkinningItem* item = nullptr;
        EXPECT_TRUE(m_source.FindItem(name, item)) << "no item";
        return item;
    }

private:
    // The Item element is left open so that callers can nest children before they close it.
    std::wstring ItemXml(const std::wstring& name, NuvSkinRect rect, const std::vector<ItemImage>& images)
    {
        std::wstring xml = L"<Item Name=\"" + name + L"\"><Position><Horizontal>" + std::to_wstring(rect.x) +
                           L"</Horizontal><Vertical>" + std::to_wstring(rect.y) +
                           L"</Vertical></Position><Dimensions><Horizontal>" + std::to_wstring(rect.width) +
                           L"</Horizontal><Vertical>" + std::to_wstring(rect.height) +
                           L"</Vertical></Dimensions>";
        for (const ItemImage& image : images)
        {
            // Each image adds an entry, so the entry count gives every file a name of its own
            // across all items.
            const std::string file = "i" + std::to_string(m_entries.size()) + ".png";
            // A picture needs at least one pixel each way, so zero or negative sizes are raised to
            // 1.
            m_entries.push_back({file, SolidPng(std::max(rect.width, 1), std::max(rect.height, 1), image.argb)});
            const std::wstring wideFile(file.begin(), file.end());
            xml += image.state ? L"<Image State=\"" + std::wstring(image.state) + L"\">" + wideFile + L"</Image>"
                               : L"<Image>" + wideFile + L"</Image>";
        }
        return xml;
    }

    std::wstring m_items;
    std::vector<SkinArchiveEntry> m_entries;
    // Declared before m_source, so the source is destroyed first, while the archive it was opened
    // from still exists.
    std::unique_ptr<ScratchArchive> m_file;
    NuvSkinningXMLSource m_source;
};

const std::vector<ItemImage> kToggleImages = {{L"Off", kOff},           {L"On", kOn},
                                              {L"Hover_Off", kHoverOff}, {L"Hover_On", kHoverOn},
                                              {L"Disabled_Off", kDisabledOff}, {L"Disabled_On", kDisabledOn}};

// Counts what a control tells its owner.
class RecordingOwner : public INuvEventHandler
{
public:
    bool HandleEvent(NuvSkinEvent* event) override
    {
        if (event->type == SkinEventControlChanged)
            senders.push_back(event->sender);
        return true;
    }
    std::vector<void*> senders;
};

class RecordingHandler : public INuvSkinnableButtonHandler, public INuvSkinnableSliderHandler
{
public:
    bool OnButtonClicked(NuvSkinnableButton* button) override
    {
        clicked.push_back(button);
        return true;
    }
    bool OnSliderChanged(NuvSkinnableSlider* slider, int32_t value) override
    {
        changed.push_back({slider, value});
        return true;
    }
    std::vector<NuvSkinnableButton*> clicked;
    std::vector<std::pair<NuvSkinnableSlider*, int32_t>> changed;
};

NuvSkinEvent Mouse(int32_t type, int32_t x, int32_t y)
{
    NuvSkinEvent event;
    event.type = type;
    event.param = MakeSkinEventPoint(x, y);
    return event;
}

bool Send(INuvEventHandler& handler, int32_t type, int32_t x, int32_t y)
{
    // The event goes straight to the handler, without a queue, so no other control sees it.
    NuvSkinEvent event = Mouse(type, x, y);
    return handler.HandleEvent(&event);
}

// What the frame shows at a point after the item is drawn the way the window
// draws its tree.
uint32_t DrawnAt(INuvSkinningItem* item, int x, int y)
{
    INuvSkinningDrawer* drawer = nullptr;
    item->GetDrawer(drawer);
    // A fresh frame per call, so pixels of an earlier drawing cannot be mistaken for this one.
    Frame frame(320, 260);
    drawer->Draw(frame.Dc(), true, nullptr);
    return frame.At(x, y);
}

// What a control paints itself when the window hands it the frame.
Frame& Paint(INuvEventHandler& control, Frame& frame, bool* handled = nullptr)
{
    // The event carries the address of this variable, not the handle itself, so the variable has
    // to live through the HandleEvent call.
    HDC dc = frame.Dc();
    NuvSkinEvent paint;
    paint.type = SkinEventPaint;
    paint.param = 50;
    paint.data = &dc;
    const bool result = control.HandleEvent(&paint);
    if (handled)
        *handled = result;
    return frame;
}

NuvSkinnableObject* Captured()
{
    return NuvCapture::Instance().captured;
}

class SkinControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Capture and image names are shared by the whole process, so each test starts by clearing
        // what an earlier one may have left.
        NuvCapture::Instance().Reset();
        ResetSkinStateImageNames();
        // One text serves both sliders with a pin; each gets its own child item but draws from the
        // same image file.
        const std::wstring pin = m_layout.Child(L"pin", {0, 0, 20, 20}, {{nullptr, kPin}});
        // The top-level items do not overlap, and apart from Far Button they lie within the 320 by
        // 260 frame, so several controls can be painted into one frame and probed separately. The
        // image sets differ on purpose: Half Dimmed Meter, for instance, lacks Disabled_Off so
        // that the fallback shows.
        m_layout.Item(L"Toggle Button", {10, 10, 20, 10}, kToggleImages,
                      m_layout.Child(L"Toggle Label", {0, 0, 4, 4}, {{nullptr, kLabel}}))
            .Item(L"On Only Button", {40, 10, 20, 10}, {{nullptr, kPlain}, {L"On", kOn}})
            .Item(L"Plain Button", {70, 10, 20, 10}, {{nullptr, kPlain}, {L"Off", kOff}})
            .Item(L"Other Button", {100, 10, 20, 10}, kToggleImages)
            .Item(L"Wide Meter", {0, 30, 200, 20}, {{L"On", kOn}, {L"Off", kOff}})
            .Item(L"Tall Meter", {210, 30, 20, 200}, {{L"On", kOn}, {L"Off", kOff}})
            .Item(L"Plain Meter", {0, 240, 200, 10}, {{L"On", kOn}, {nullptr, kPlain}})
            .Item(L"Dimmed Meter", {0, 215, 200, 10}, {{L"On", kOn}, {L"Off", kOff}, {L"Disabled_On", kDisabledOn},
                                                        {L"Disabled_Off", kDisabledOff}})
            .Item(L"Half Dimmed Meter", {0, 200, 200, 10}, {{L"On", kOn}, {L"Off", kOff}, {L"Disabled_On", kDisabledOn}})
            .Item(L"Wide Slider", {0, 60, 200, 20}, {{L"Off", kOff}, {L"On", kOn}}, pin)
            .Item(L"Tall Slider", {240, 30, 20, 200}, {{L"Off", kOff}, {L"On", kOn}}, pin)
            .Item(L"Pinless Slider", {0, 90, 200, 20}, {{L"Off", kOff}, {L"On", kOn}})
            .Item(L"Dot Slider", {5, 120, 0, 0}, {})
            .Item(L"Far Button", {2147483600, -2147483600, 100, -100}, {});
        ASSERT_TRUE(m_layout.Open(L"controls.zip"));
    }
    void TearDown() override { NuvCapture::Instance().Reset(); }

    // Bound the way the panels bind them.
    void Bind(NuvSkinnableButton& button, const wchar_t* item, int32_t id = 1001)
    {
        button.SetOwner(&m_owner);
        button.AttachItem(m_layout[item]);
        button.SetControlId(id);
        button.AddHandler(&m_handler);
        // Setting Off is a change from state 0 and, with update true, is reported to the owner;
        // tests that count senders clear the list after Bind.
        button.SetStateFlag(SkinStateOff, true);
    }
    void Bind(NuvSkinnableSlider& slider, const wchar_t* item, int32_t steps = 100)
    {
        slider.SetOwner(&m_owner);
        slider.AttachItem(m_layout[item]);
        slider.SetControlId(7);
        slider.AddHandler(&m_handler);
        slider.SetStateFlag(SkinStateOff, true);
        slider.SetStepCount(steps);
    }
    NuvSkinRect RectOf(const wchar_t* name)
    {
        INuvSkinningPlacement* placement = nullptr;
        m_layout[name]->GetPlacement(placement);
        return placement->GetRect();
    }
    // Every slider has a child "pin": found through its slider.
    NuvSkinRect PinOf(const wchar_t* slider)
    {
        // The result is in the same coordinates as the slider's own rectangle, so a pin offset is
        // the difference of the two.
        INuvSkinningItem* pin = nullptr;
        INuvSkinningPlacement* placement = nullptr;
        // The layout writes the name as "pin"; the lookup does not depend on case.
        EXPECT_TRUE(m_layout[slider]->FindChild(L"Pin", pin));
        pin->GetPlacement(placement);
        return placement->GetRect();
    }
    bool Visible(const wchar_t* name)
    {
        INuvSkinningDrawer* drawer = nullptr;
        m_layout[name]->GetDrawer(drawer);
        return drawer->IsVisible();
    }

    ControlLayout m_layout;
    RecordingOwner m_owner;
    RecordingHandler m_handler;
};

TEST(SkinStateImageNames, ComposeThePrefixAndTheOnOffPart)
{
    ResetSkinStateImageNames();
    const struct
    {
        // Off wins when both On and Off are set, and Hover counts only without Disabled; the names
        // are built as prefix, underscore, part, with the underscore left out when one is missing.
        int32_t flags;
        const wchar_t* name;
    } cases[] = {
        {0, L""},
        {SkinStateOn, L"On"},
        {SkinStateOff, L"Off"},
        {SkinStateHover | SkinStateOn, L"Hover_On"},
        {SkinStateDisabled | SkinStateOff, L"Disabled_Off"},
        {SkinStateHover, L"Hover"},
        {SkinStateDisabled | SkinStateHover | SkinStateOn, L"Disabled_On"}, // Disabled wins the prefix
        {SkinStateOn | SkinStateOff, L"Off"},
        {SkinStateHidden | SkinStateRefresh | SkinStateOn, L"On"}, // other bits add nothing
        {SkinStateRefresh, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkinStateImageName(c.flags), c.name) << "flags " << c.flags;

    // Kept once per value: the panels' redraws ask for the same few names all the time.
    const std::wstring* first = &SkinStateImageName(SkinStateHover | SkinStateOff);
    // The same address twice shows that the name was stored rather than built again. After the
    // reset below the old address is not used any more, only the text is compared.
    EXPECT_EQ(&SkinStateImageName(SkinStateHover | SkinStateOff), first);
    ResetSkinStateImageNames();
    EXPECT_EQ(SkinStateImageName(SkinStateHover | SkinStateOff), L"Hover_Off");
}

TEST_F(SkinControls, StateFlagsSwitchOnAndOffAndReportOnlyChanges)
{
    NuvSkinnableButton button;
    EXPECT_EQ(button.GetControlId(), -1);
    EXPECT_EQ(button.GetState(), 0);
    Bind(button, L"Toggle Button");
    m_owner.senders.clear();

    EXPECT_TRUE(button.SetStateFlag(SkinStateHover, true));
    EXPECT_EQ(button.GetState(), SkinStateOff | SkinStateHover);
    EXPECT_EQ(DrawnAt(m_layout[L"Toggle Button"], 15, 15), kHoverOff);

    // On and Off exclude each other: setting On takes Off away and keeps Hover.
    EXPECT_TRUE(button.SetStateFlag(SkinStateOn, true));
    EXPECT_EQ(button.GetState(), SkinStateOn | SkinStateHover);
    EXPECT_EQ(DrawnAt(m_layout[L"Toggle Button"], 15, 15), kHoverOn);
    ASSERT_EQ(m_owner.senders.size(), 2u);
    // sender is a void pointer, so it must be compared with the address of the NuvSkinnableObject
    // part, which need not equal that of the button.
    EXPECT_EQ(m_owner.senders[1], static_cast<NuvSkinnableObject*>(&button));

    EXPECT_FALSE(button.SetStateFlag(SkinStateOn, true));
    EXPECT_FALSE(button.SetStateFlag(SkinStateOn | SkinStateHover, true));
    EXPECT_FALSE(button.ClearStateFlag(SkinStateDisabled, true));
    // Clearing a mask of which only On is set changes nothing at all; On stays.
    EXPECT_FALSE(button.ClearStateFlag(SkinStateOn | SkinStateDisabled, true));
    EXPECT_EQ(button.GetState(), SkinStateOn | SkinStateHover);
    EXPECT_EQ(m_owner.senders.size(), 2u);

    // Without update the state is stored but the image stays.
    EXPECT_TRUE(button.ClearStateFlag(SkinStateHover, false));
    // The owner is not told either, so the count stays at 2 while the picture still shows the
    // hover image.
    EXPECT_EQ(button.GetState(), SkinStateOn);
    EXPECT_EQ(DrawnAt(m_layout[L"Toggle Button"], 15, 15), kHoverOn);
    EXPECT_EQ(m_owner.senders.size(), 2u);

    // Refresh applies the unchanged state again, and is never stored.
    m_layout[L"Toggle Button"]->SelectImage(L"Disabled_Off");
    // The picture was changed behind the button's back, so the stored state and the image differ.
    // Setting On again would return false as above; Refresh selects the image for On once more and
    // reports to the owner.
    EXPECT_TRUE(button.SetStateFlag(SkinStateRefresh, true));
    EXPECT_EQ(button.GetState(), SkinStateOn);
    EXPECT_EQ(DrawnAt(m_layout[L"Toggle Button"], 15, 15), kOn);
    EXPECT_EQ(m_owner.senders.size(), 3u);
}

TEST_F(SkinControls, MissingStateImagesFallBackToOnOffThenTheUntaggedImage)
{
    NuvSkinnableButton onOnly, plain;
    Bind(onOnly, L"On Only Button");
    Bind(plain, L"Plain Button");
    // After the loop both hold Hover and On, and neither item has Hover_On. The first falls back
    // to On; the second has no On either and takes its untagged image.
    for (NuvSkinnableButton* button : {&onOnly, &plain})
    {
        button->SetStateFlag(SkinStateOn, true);
        button->SetStateFlag(SkinStateHover, true);
    }
    EXPECT_EQ(DrawnAt(m_layout[L"On Only Button"], 45, 15), kOn);
    EXPECT_EQ(DrawnAt(m_layout[L"Plain Button"], 75, 15), kPlain);

    plain.SetStateFlag(SkinStateOff, true); // Hover|Off: no "Hover_Off", so "Off"
    EXPECT_EQ(DrawnAt(m_layout[L"Plain Button"], 75, 15), kOff);
}

TEST_F(SkinControls, ClickIsAPressAndAReleaseOnTheSameButton)
{
    NuvSkinnableButton a, b;
    Bind(a, L"Toggle Button", 1);
    Bind(b, L"Other Button", 2);
    NuvEventQueue queue; // every handler sees every event
    ASSERT_TRUE(queue.AddHandler(&a));
    ASSERT_TRUE(queue.AddHandler(&b));
    auto post = [&](int32_t type, int32_t x, int32_t y) {
        NuvSkinEvent event = Mouse(type, x, y);
        queue.DispatchEvent(&event);
    };

    post(SkinEventLeftDown, 15, 15);
    EXPECT_EQ(Captured(), &a);
    post(SkinEventLeftDown, 105, 15); // b cannot take the mouse while a holds it
    EXPECT_EQ(Captured(), &a);
    // The release lies over b, but a holds the mouse: a ends its press without a click, and b,
    // which could not take the mouse, does not click either.
    post(SkinEventLeftUp, 105, 15);
    EXPECT_TRUE(m_handler.clicked.empty());
    EXPECT_EQ(Captured(), nullptr);

    // (30, 20) is the item's corner plus its size, 10 + 20 and 10 + 10, so the far edges belong to
    // the hit rectangle.
    post(SkinEventLeftDown, 30, 20); // the edges are inside
    post(SkinEventLeftUp, 10, 10);
    post(SkinEventLeftDown, 105, 15);
    post(SkinEventLeftUp, 105, 15);
    EXPECT_EQ(m_handler.clicked, (std::vector<NuvSkinnableButton*>{&a, &b}));

    // A removed handler hears no more clicks.
    a.RemoveHandler(&m_handler);
    post(SkinEventLeftDown, 15, 15);
    post(SkinEventLeftUp, 15, 15);
    EXPECT_EQ(m_handler.clicked.size(), 2u);
}

TEST_F(SkinControls, HoverFollowsTheMouse)
{
    NuvSkinnableButton button;
    Bind(button, L"Toggle Button");
    EXPECT_TRUE(Send(button, SkinEventMouseMove, 12, 12));
    EXPECT_EQ(button.GetState(), SkinStateOff | SkinStateHover);
    EXPECT_TRUE(Send(button, SkinEventMouseMove, 31, 12));
    EXPECT_EQ(button.GetState(), SkinStateOff);
    EXPECT_FALSE(Send(button, SkinEventRightDown, 12, 12));
}

TEST_F(SkinControls, DisabledButtonIgnoresTheMouseAndHiddenIgnoresEverything)
{
    NuvSkinnableButton button;
    Bind(button, L"Toggle Button");
    button.SetStateFlag(SkinStateDisabled, true);
    EXPECT_EQ(DrawnAt(m_layout[L"Toggle Button"], 15, 15), kDisabledOff);
    EXPECT_FALSE(Send(button, SkinEventLeftDown, 15, 15));
    EXPECT_EQ(Captured(), nullptr);
    EXPECT_FALSE(Send(button, SkinEventMouseMove, 15, 15));
    EXPECT_FALSE(Send(button, SkinEventLeftUp, 15, 15));
    // The move did not add Hover: a disabled button keeps its flags as they were.
    EXPECT_EQ(button.GetState(), SkinStateOff | SkinStateDisabled);
    EXPECT_TRUE(m_handler.clicked.empty());

    button.ClearStateFlag(SkinStateDisabled, true);
    button.SetStateFlag(SkinStateHidden, true);
    EXPECT_FALSE(Visible(L"Toggle Button"));
    EXPECT_FALSE(Visible(L"Toggle Label"));
    Frame frame(320, 260);
    bool painted = true;
    EXPECT_EQ(Paint(button, frame, &painted).Ink(), NuvSkinRect{});
    EXPECT_FALSE(painted);
    EXPECT_FALSE(Send(button, SkinEventLeftDown, 15, 15));
    EXPECT_FALSE(Send(button, SkinEventMouseMove, 15, 15));
    EXPECT_EQ(Captured(), nullptr);
    EXPECT_EQ(button.GetState(), SkinStateOff | SkinStateHidden);

    button.ClearStateFlag(SkinStateHidden, true);
    EXPECT_TRUE(Visible(L"Toggle Label"));
    Frame shown(320, 260);
    // The label starts at the button's own corner and is 4 by 4, so (10, 10) shows the label and
    // (15, 15) the button.
    EXPECT_EQ(Paint(button, shown).At(15, 15), kOff);
    EXPECT_EQ(shown.At(10, 10), kLabel); // the button draws its subtree
}

TEST_F(SkinControls, ButtonDisabledOrHiddenWhilePressedStillFreesTheMouse)
{
    for (const int32_t flag : {SkinStateDisabled, SkinStateHidden})
    {
        NuvSkinnableButton button;
        Bind(button, L"Toggle Button");
        ASSERT_TRUE(Send(button, SkinEventLeftDown, 15, 15));
        button.SetStateFlag(flag, true);
        // The release must still drop the capture, although it brings no click; a capture left
        // behind would keep other controls from taking the mouse.
        Send(button, SkinEventLeftUp, 15, 15);
        EXPECT_EQ(Captured(), nullptr) << "flag " << flag;
        EXPECT_TRUE(m_handler.clicked.empty()) << "flag " << flag;
    }
}

TEST_F(SkinControls, HitRectangleFollowsTheItemAndMovesAsAWhole)
{
    NuvSkinnableButton button;
    Bind(button, L"Toggle Button");
    // Only the item moves, and the button is not bound again: its hit rectangle is now 110 to 130
    // by 110 to 120.
    m_layout[L"Toggle Button"]->MoveBy(100, 100);
    EXPECT_FALSE(Send(button, SkinEventLeftDown, 15, 15));
    EXPECT_TRUE(Send(button, SkinEventLeftDown, 115, 115));
    Send(button, SkinEventLeftUp, 115, 115);
    EXPECT_EQ(m_handler.clicked.size(), 1u);

    NuvHitTest hit;
    hit.SetCorners({10, 10}, {30, 20});
    // MoveTo keeps the size of 20 by 10, so the far corner lands on (70, 70).
    hit.MoveTo({50, 60});
    int32_t x1, y1, x2, y2;
    hit.GetRect(x1, y1, x2, y2);
    EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{50, 60, 70, 70}));
    NuvSkinPoint origin;
    EXPECT_EQ(hit.GetOrigin(origin), (NuvSkinPoint{50, 60}));
    EXPECT_TRUE(hit.Contains({70, 70}));
    EXPECT_FALSE(hit.Contains({71, 70}));
    EXPECT_FALSE(hit.Contains({50, 59}));
}

TEST_F(SkinControls, HitRectangleOfAFarItemStopsAtTheEdgeOfTheNumbers)
{
    NuvSkinnableButton button;
    Bind(button, L"Far Button");
    int32_t x1, y1, x2, y2;
    button.GetRect(x1, y1, x2, y2);
    // 2147483600 + 100 passes INT32_MAX by 53 and -2147483600 - 100 passes INT32_MIN by 52, so
    // both edges stop at the limit instead of wrapping.
    EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}),
              (std::vector<int32_t>{2147483600, -2147483600, INT32_MAX, INT32_MIN}));
    button.MoveTo({INT32_MAX - 10, 0});
    button.GetRect(x1, y1, x2, y2);
    EXPECT_EQ(x2, INT32_MAX);
    EXPECT_FALSE(Send(button, SkinEventLeftDown, 10, 10));
}

TEST_F(SkinControls, DestroyedControlFreesTheMouse)
{
    {
        // The button dies at the end of the block without a release. Its destructor has to give up
        // the capture, or the process-wide record would point to a destroyed object.
        NuvSkinnableButton button;
        Bind(button, L"Toggle Button");
        Send(button, SkinEventLeftDown, 15, 15);
        EXPECT_EQ(Captured(), &button);
    }
    EXPECT_EQ(Captured(), nullptr);
    {
        NuvSkinnableSlider slider;
        Bind(slider, L"Wide Slider");
        Send(slider, SkinEventLeftDown, 15, 65);
        EXPECT_EQ(Captured(), &slider);
    }
    EXPECT_EQ(Captured(), nullptr);
}

TEST_F(SkinControls, MeterExtentsSplitFromTheLeftOrFromTheTop)
{
    const struct
    {
        const wchar_t* item;
        int32_t minimum, maximum, value;
        // The extent is the distance in pixels from the left or top edge to the level. 25 of 100
        // gives 50 on the wide meter; the tall one fills from the bottom, so 200 - 50 = 150, and a
        // full tall meter has 0.
        int32_t storedValue, extent;
    } cases[] = {
        {L"Wide Meter", 0, 100, 150, 100, 200},
        {L"Wide Meter", 0, 100, -5, 0, 0},
        {L"Wide Meter", 0, 100, 25, 25, 50},
        {L"Tall Meter", 0, 100, 25, 25, 150},
        {L"Tall Meter", 0, 255, 255, 255, 0},
        {L"Wide Meter", 50, 50, 70, 50, 0}, // no range: no level, no division
        {L"Tall Meter", 50, 50, 70, 50, 0},
    };
    for (const auto& c : cases)
    {
        NuvSkinnableMeter meter;
        meter.AttachItem(m_layout[c.item]);
        // The range comes first, since SetValue limits the value to it: 150 becomes 100 and -5
        // becomes 0.
        meter.SetRange(c.minimum, c.maximum);
        meter.SetValue(c.value);
        EXPECT_EQ(meter.GetValue(), c.storedValue) << c.value;
        EXPECT_EQ(meter.GetExtent(), c.extent) << c.value;
    }

    NuvSkinnableMeter unbound;
    // Without an item there is no length, so the value is stored but the extent stays 0 and
    // nothing is painted.
    unbound.SetValue(40);
    EXPECT_EQ(unbound.GetValue(), 40);
    EXPECT_EQ(unbound.GetExtent(), 0);
    Frame frame(320, 260);
    bool painted = true;
    EXPECT_EQ(Paint(unbound, frame, &painted).Ink(), NuvSkinRect{});
    EXPECT_FALSE(painted);
}

TEST_F(SkinControls, MeterDrawsOnUpToTheLevelAndOffBeyondIt)
{
    NuvSkinnableMeter wide, tall, plain;
    wide.AttachItem(m_layout[L"Wide Meter"]);
    tall.AttachItem(m_layout[L"Tall Meter"]);
    plain.AttachItem(m_layout[L"Plain Meter"]);
    for (NuvSkinnableMeter* meter : {&wide, &tall, &plain})
        meter->SetValue(25);

    Frame frame(320, 260);
    Paint(wide, frame);
    Paint(tall, frame);
    Paint(plain, frame);
    EXPECT_EQ(frame.At(0, 40), kOn);
    EXPECT_EQ(frame.At(49, 40), kOn);
    EXPECT_EQ(frame.At(50, 40), kOff);
    EXPECT_EQ(frame.At(199, 40), kOff);
    EXPECT_EQ(frame.At(215, 229), kOn); // the bottom 50 pixels are lit
    // The tall meter starts at y = 30 and its extent is 150, so the first lit row is 180.
    EXPECT_EQ(frame.At(215, 180), kOn);
    EXPECT_EQ(frame.At(215, 179), kOff);
    EXPECT_EQ(frame.At(215, 30), kOff);
    EXPECT_EQ(frame.At(10, 245), kOn);
    EXPECT_EQ(frame.At(60, 245), kPlain); // no "Off": the untagged image

    // Disabled meters use the "Disabled" pair only when the item has both.
    NuvSkinnableMeter dimmed, halfDimmed;
    dimmed.AttachItem(m_layout[L"Dimmed Meter"]);
    halfDimmed.AttachItem(m_layout[L"Half Dimmed Meter"]);
    for (NuvSkinnableMeter* meter : {&dimmed, &halfDimmed})
    {
        meter->SetValue(25);
        meter->SetStateFlag(SkinStateDisabled, true);
        Paint(*meter, frame);
    }
    EXPECT_EQ(frame.At(10, 220), kDisabledOn);
    EXPECT_EQ(frame.At(60, 220), kDisabledOff);
    // Disabled_Off is missing here, so the meter draws both halves from the normal pair rather
    // than mixing the two.
    EXPECT_EQ(frame.At(10, 205), kOn);
    EXPECT_EQ(frame.At(60, 205), kOff);

    // Hidden meters and other events draw nothing.
    tall.SetStateFlag(SkinStateHidden, true);
    Frame hidden(320, 260);
    EXPECT_EQ(Paint(tall, hidden).Ink(), NuvSkinRect{});
    EXPECT_FALSE(Send(wide, SkinEventLeftDown, 10, 40));
}

TEST_F(SkinControls, SliderSnapsPressesToItsSteps)
{
    // 200 wide with a 20-pixel pin: travel 180, span 200.
    const struct
    {
        // Steps include both ends. With 11 of them the values lie 10 apart, or 20 pixels over the
        // span of 200: offset 9 goes back to 0, offset 10 is half way and goes up to 10. Offsets
        // outside the slider give the nearest end, 1 step leaves just 0 and 100, and 250 steps act
        // as 100.
        int32_t steps, offset, value;
    } cases[] = {
        {11, 0, 0},   {11, 9, 0},    {11, 10, 10},   {11, 195, 100}, {11, -40, 0}, {11, 260, 100},
        {100, 100, 49}, {100, 101, 50}, {1, 99, 0},   {1, 100, 100},  {250, 101, 50},
    };
    NuvSkinnableSlider slider;
    Bind(slider, L"Wide Slider");
    EXPECT_TRUE(slider.IsHorizontal());
    EXPECT_EQ(slider.GetTravel(), 180);
    for (const auto& c : cases)
    {
        slider.SetStepCount(c.steps);
        slider.SetPercent(33); // a value none of the cases gives
        // The false argument keeps the handlers from being told, which the empty list at the end
        // confirms.
        EXPECT_TRUE(slider.ValueFromPosition(c.offset, false)) << c.steps << " steps at " << c.offset;
        EXPECT_EQ(slider.GetValue(), c.value) << c.steps << " steps at " << c.offset;
    }
    EXPECT_EQ(slider.GetStepCount(), 100);
    EXPECT_FALSE(slider.ValueFromPosition(101, false)); // no change
    EXPECT_TRUE(m_handler.changed.empty());
}

TEST_F(SkinControls, SliderPinFollowsTheValue)
{
    NuvSkinnableSlider slider;
    Bind(slider, L"Wide Slider");
    EXPECT_EQ(slider.GetValue(), 0);
    const struct
    {
        // The pin is centred on the level and then kept within its travel of 180: 50 gives 100 -
        // 10 = 90, 3 gives 6 - 10, raised to 0, and 100 gives 200 - 10 = 190, lowered to 180.
        int32_t value, stored, pinX;
    } cases[] = {{50, 50, 90}, {0, 0, 0}, {3, 3, 0}, {100, 100, 180}, {140, 100, 180}, {-1, 0, 0}};
    for (const auto& c : cases)
    {
        slider.SetPercent(c.value);
        EXPECT_EQ(slider.GetValue(), c.stored);
        EXPECT_EQ(PinOf(L"Wide Slider").x, RectOf(L"Wide Slider").x + c.pinX) << c.value;
    }
    EXPECT_TRUE(m_handler.changed.empty()); // set by the program, not reported
}

TEST_F(SkinControls, SliderDragReportsEachNewValueToHandlersThenOwner)
{
    NuvSkinnableSlider slider;
    Bind(slider, L"Wide Slider", 11);
    m_owner.senders.clear();

    // With 11 steps, 100 of 200 pixels gives 50, 141 and 145 both round to 70, and 400 is beyond
    // the end and gives 100.
    EXPECT_TRUE(Send(slider, SkinEventLeftDown, 100, 70));
    EXPECT_EQ(Captured(), &slider);
    EXPECT_EQ(slider.GetValue(), 50);
    EXPECT_TRUE(Send(slider, SkinEventMouseMove, 141, 5)); // anywhere while dragging
    EXPECT_TRUE(Send(slider, SkinEventMouseMove, 145, 70)); // the same step
    EXPECT_TRUE(Send(slider, SkinEventMouseMove, 400, 70));
    EXPECT_TRUE(Send(slider, SkinEventLeftUp, 400, 70));
    EXPECT_EQ(Captured(), nullptr);
    EXPECT_TRUE(Send(slider, SkinEventMouseMove, 10, 70)); // hover only, now
    EXPECT_EQ(slider.GetValue(), 100);
    EXPECT_EQ(slider.GetState(), SkinStateOff | SkinStateHover);

    const std::vector<std::pair<NuvSkinnableSlider*, int32_t>> expected = {
        {&slider, 50}, {&slider, 70}, {&slider, 100}};
    EXPECT_EQ(m_handler.changed, expected);
    // One change per value, and one for the hover image.
    EXPECT_EQ(m_owner.senders.size(), 4u);
    EXPECT_EQ(PinOf(L"Wide Slider").x, 180);

    // Outside, disabled or with the mouse held elsewhere: no value.
    EXPECT_FALSE(Send(slider, SkinEventLeftDown, 100, 81));
    slider.SetStateFlag(SkinStateDisabled, true);
    EXPECT_FALSE(Send(slider, SkinEventLeftDown, 100, 70));
    EXPECT_FALSE(Send(slider, SkinEventMouseMove, 100, 70));
    EXPECT_EQ(Captured(), nullptr);
    EXPECT_EQ(slider.GetValue(), 100);
}

TEST_F(SkinControls, VerticalSliderRunsBottomUpWithPinOnTheLevel)
{
    NuvSkinnableSlider slider;
    Bind(slider, L"Tall Slider");
    EXPECT_FALSE(slider.IsHorizontal());
    EXPECT_EQ(slider.GetTravel(), 180);
    const NuvSkinRect rect = RectOf(L"Tall Slider");

    slider.SetPercent(25);
    EXPECT_EQ(slider.GetExtent(), 150);
    // The level is 150 below the top; half the pin's 20 pixels is taken off to centre it, which
    // gives 140.
    EXPECT_EQ(PinOf(L"Tall Slider").y, rect.y + 140);
    EXPECT_EQ(PinOf(L"Tall Slider").x, rect.x);
    Frame frame(320, 260);
    Paint(slider, frame);
    EXPECT_EQ(frame.At(rect.x + 5, rect.y + 199), kOn);
    // The pin covers rows 140 to 159, so 161 shows the lit part below it and 139 the unlit part
    // above.
    EXPECT_EQ(frame.At(rect.x + 5, rect.y + 161), kOn);
    EXPECT_EQ(frame.At(rect.x + 5, rect.y + 150), kPin);
    EXPECT_EQ(frame.At(rect.x + 5, rect.y + 139), kOff);

    const struct
    {
        int32_t fromBottom, value;
    } presses[] = {{100, 49}, {101, 50}, {0, 0}, {200, 100}, {-30, 0}, {260, 100}};
    for (const auto& press : presses)
    {
        slider.SetPercent(33);
        // The position is a window coordinate on the slider's axis, and the value counts from the
        // bottom, so the distance is subtracted from the lower edge.
        EXPECT_TRUE(slider.ValueFromPosition(rect.y + 200 - press.fromBottom, false)) << press.fromBottom;
        EXPECT_EQ(slider.GetValue(), press.value) << press.fromBottom;
    }
    for (const int32_t value : {0, 100})
    {
        slider.SetPercent(value);
        EXPECT_EQ(PinOf(L"Tall Slider").y, rect.y + (value ? 0 : 180));
    }

    // Dragging the pin down lowers the value.
    slider.SetStepCount(11);
    slider.SetPercent(50);
    // This press is at the level of 50 and so reports nothing; the move to 50 pixels above the
    // bottom is 25 percent, half way between 20 and 30, and goes up to 30.
    Send(slider, SkinEventLeftDown, rect.x + 10, rect.y + 100);
    Send(slider, SkinEventMouseMove, rect.x + 10, rect.y + 150);
    Send(slider, SkinEventLeftUp, rect.x + 10, rect.y + 150);
    ASSERT_EQ(m_handler.changed.size(), 1u);
    EXPECT_EQ(m_handler.changed[0].second, 30);
}

TEST_F(SkinControls, SliderFollowsItsItemWhenTheWindowContentMoves)
{
    NuvSkinnableSlider slider;
    Bind(slider, L"Tall Slider", 11);
    m_layout[L"Tall Slider"]->MoveBy(0, -20); // as the drawer moves the advanced window's content
    const NuvSkinRect rect = RectOf(L"Tall Slider");
    EXPECT_EQ(rect.y, 10);
    // The slider now starts at y = 10 and follows its item without being bound again; 100 of 200
    // pixels is still 50.
    EXPECT_TRUE(Send(slider, SkinEventLeftDown, rect.x + 5, rect.y + 100));
    EXPECT_EQ(slider.GetValue(), 50);
    Send(slider, SkinEventLeftUp, rect.x + 5, rect.y + 100);
    EXPECT_FALSE(Send(slider, SkinEventLeftDown, rect.x + 5, rect.y + 201)); // below it now
}

TEST_F(SkinControls, SliderWithoutLengthOrPinStaysUsable)
{
    NuvSkinnableSlider dot;
    Bind(dot, L"Dot Slider");
    EXPECT_FALSE(Send(dot, SkinEventLeftDown, 5, 120)); // its hit rectangle is that point
    EXPECT_EQ(Captured(), nullptr);
    // With a length of 0 there is no position to turn into a value, so the slider refuses it; a
    // value set by the program is still stored.
    EXPECT_FALSE(dot.ValueFromPosition(5, true));
    dot.SetPercent(60);
    EXPECT_EQ(dot.GetValue(), 60);
    EXPECT_EQ(dot.GetExtent(), 0);

    NuvSkinnableSlider pinless;
    Bind(pinless, L"Pinless Slider", 11);
    EXPECT_FALSE(pinless.HasPin());
    // Without a pin the travel is the full length, and a press at 140 gives 140 / 200 = 70
    // percent.
    EXPECT_EQ(pinless.GetTravel(), 200);
    EXPECT_TRUE(Send(pinless, SkinEventLeftDown, 140, 100));
    EXPECT_EQ(pinless.GetValue(), 70);
    EXPECT_EQ(pinless.GetExtent(), 140);
    Send(pinless, SkinEventLeftUp, 140, 100);

    NuvSkinnableSlider unbound;
    unbound.SetPercent(30);
    EXPECT_EQ(unbound.GetValue(), 30);
    EXPECT_FALSE(Send(unbound, SkinEventLeftDown, 0, 0));
}

TEST_F(SkinControls, SliderStateImagesGoToTheSliderAndItsPin)
{
    NuvSkinnableSlider slider;
    Bind(slider, L"Wide Slider");
    m_owner.senders.clear();
    EXPECT_TRUE(slider.SetStateFlag(SkinStateOn, true));
    EXPECT_EQ(m_owner.senders.size(), 1u);
    EXPECT_EQ(m_owner.senders[0], static_cast<NuvSkinnableObject*>(&slider));
    // At value 0 the pin covers only the first 20 columns, so x = 100 shows the slider's own
    // image.
    EXPECT_EQ(DrawnAt(m_layout[L"Wide Slider"], 100, 70), kOn);

    slider.SetStateFlag(SkinStateHidden, true);
    EXPECT_FALSE(Visible(L"Wide Slider"));
    EXPECT_FALSE(Send(slider, SkinEventLeftDown, 100, 70));
    Frame frame(320, 260);
    EXPECT_EQ(Paint(slider, frame).Ink(), NuvSkinRect{});
}

TEST_F(SkinControls, MeterCopyTakesItemRangeValueAndIdentity)
{
    NuvSkinnableMeter meter;
    meter.AttachItem(m_layout[L"Wide Meter"]);
    meter.SetOwner(&m_owner);
    meter.SetControlId(12);
    meter.SetStateFlag(SkinStateDisabled, false);
    meter.SetRange(0, 50);
    meter.SetValue(10);
    NuvSkinnableMeter copy;
    copy.CopyFrom(meter);
    INuvSkinningItem* item = nullptr;
    EXPECT_TRUE(copy.GetItem(item));
    // The copy points to the same item as the original; no second item is made.
    EXPECT_EQ(item, m_layout[L"Wide Meter"]);
    // 10 of 50 is a fifth of the 200 pixels, so the extent of 40 shows that the range was copied
    // along with the value.
    EXPECT_EQ(copy.GetExtent(), 40);
    EXPECT_EQ(copy.GetMaximum(), 50);
    EXPECT_EQ(copy.GetControlId(), 12);
    EXPECT_EQ(copy.GetState(), SkinStateDisabled);
    EXPECT_EQ(copy.GetOwner(), &m_owner);
}
} // namespace
