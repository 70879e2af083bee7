/*
 * Checks how device ids held in VARIANTs are compared, looked up in a device list and copied, and
 * what a back end answers for its wave-out device by default. Small builders fill variants and
 * list entries with fixed ids; two tests run tables of cases over them, giving each case fresh
 * variants. The copy test then destroys its originals and reads the copies, so an id shared
 * between entries would show up. No audio device is opened: the entries are made up, and the one
 * back end here is a stub.
 */
#include <gtest/gtest.h>

#include <vector>

#include "NuvAudioSystem.h"

namespace
{
// Clears the value first, so a string it already holds is freed before its pointer is overwritten.
// The new BSTR then belongs to the variant.
void SetText(NuvVariant& value, const wchar_t* text)
{
    ::VariantClear(&value.v);
    V_VT(&value.v) = VT_BSTR;
    V_BSTR(&value.v) = ::SysAllocString(text);
}

NuvAudioDeviceEntry Entry(const wchar_t* id)
{
    NuvAudioDeviceEntry entry;
    entry.SetId(id);
    entry.m_name = L"Speakers";
    entry.m_usable = entry.m_carriesApo = true;
    return entry;
}

// The ids contain letters, A at index 0 and B at index 1, so that a lookup differing only in case
// can be tried.
std::vector<NuvAudioDeviceEntry> TwoDevices()
{
    std::vector<NuvAudioDeviceEntry> list;
    list.push_back(Entry(L"{0A000000-0000-0000-0000-000000000001}"));
    list.push_back(Entry(L"{0B000000-0000-0000-0000-000000000002}"));
    return list;
}
} // namespace

TEST(AudioDeviceEntry, DeviceIdsEqualTable)
{
    using Make = void (*)(NuvVariant&);
    const Make text = [](NuvVariant& v) { SetText(v, L"{0A000000-0000-0000-0000-000000000001}"); };
    const Make otherText = [](NuvVariant& v) { SetText(v, L"{0B000000-0000-0000-0000-000000000002}"); };
    // Differs from the first text only in the case of one letter; the table expects that to be
    // unequal.
    const Make otherCase = [](NuvVariant& v) { SetText(v, L"{0a000000-0000-0000-0000-000000000001}"); };
    const Make null = [](NuvVariant& v) { V_VT(&v.v) = VT_NULL; };
    // Leaves the variant as its constructor made it.
    const Make empty = [](NuvVariant&) {};
    const Make one = [](NuvVariant& v) { V_VT(&v.v) = VT_I4; V_I4(&v.v) = 1; };
    const Make two = [](NuvVariant& v) { V_VT(&v.v) = VT_I4; V_I4(&v.v) = 2; };
    // Holds the same value 1 as the signed one, but under VT_UI4, so a comparison of the numbers
    // alone would wrongly call them equal.
    const Make unsignedOne = [](NuvVariant& v) { V_VT(&v.v) = VT_UI4; V_UI4(&v.v) = 1; };
    const struct
    {
        const char* what;
        Make a;
        Make b;
        bool equal;
    } cases[] = {
        {"same text", text, text, true},
        {"other text", text, otherText, false},
        {"text in other case", text, otherCase, false},
        {"null and null", null, null, true},
        {"null and empty", null, empty, false},
        {"null and text", null, text, false},
        {"empty and empty", empty, empty, true},
        {"empty and text", empty, text, false},
        {"same number", one, one, true},
        {"other number", one, two, false},
        {"same number of other type", one, unsignedOne, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        NuvVariant a, b;
        c.a(a);
        c.b(b);
        EXPECT_EQ(NuvDeviceIdsEqual(a.v, b.v), c.equal);
        // Swapped operands must give the same answer, so each pair is listed in one order only.
        EXPECT_EQ(NuvDeviceIdsEqual(b.v, a.v), c.equal);
    }
}

// A text must match an id exactly, while a VT_UI4 is taken as a position: with two entries, 1
// gives 1 and 2 is past the end, giving -1. A VT_I4 of 1 is not a position and gives -1.
TEST(AudioDeviceEntry, DeviceIdMatchingTable)
{
    const std::vector<NuvAudioDeviceEntry> list = TwoDevices();
    struct Case
    {
        const char* what;
        void (*make)(NuvVariant&);
        int expected;
    };
    const Case cases[] = {
        {"same text", [](NuvVariant& v) { SetText(v, L"{0B000000-0000-0000-0000-000000000002}"); }, 1},
        {"text in other case", [](NuvVariant& v) { SetText(v, L"{0b000000-0000-0000-0000-000000000002}"); }, -1},
        {"unlisted text", [](NuvVariant& v) { SetText(v, L"{0C000000-0000-0000-0000-000000000003}"); }, -1},
        {"index inside", [](NuvVariant& v) { V_VT(&v.v) = VT_UI4; V_UI4(&v.v) = 1; }, 1},
        {"index at the end", [](NuvVariant& v) { V_VT(&v.v) = VT_UI4; V_UI4(&v.v) = 2; }, -1},
        {"signed index", [](NuvVariant& v) { V_VT(&v.v) = VT_I4; V_I4(&v.v) = 1; }, -1},
        {"null against texts", [](NuvVariant& v) { V_VT(&v.v) = VT_NULL; }, -1},
        {"empty", [](NuvVariant&) {}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NuvVariant value;
        c.make(value);
        EXPECT_EQ(NuvFindDeviceEntry(list, value.v), c.expected);
    }
}

TEST(AudioDeviceEntry, NullMatchesNull)
{
    // Entry 0 keeps its default id and only entry 1 is null, so the answer 1 also shows that null
    // does not match a default id.
    std::vector<NuvAudioDeviceEntry> list(2);
    V_VT(&list[1].m_id) = VT_NULL;
    NuvVariant value;
    V_VT(&value.v) = VT_NULL;
    EXPECT_EQ(NuvFindDeviceEntry(list, value.v), 1);
}

TEST(AudioDeviceEntry, CopiesOwnTheirId)
{
    NuvAudioDeviceEntry source = Entry(L"{0A000000-0000-0000-0000-000000000001}");
    NuvAudioDeviceEntry copy(source);
    NuvAudioDeviceEntry assigned;
    assigned = source;
    // Different pointers mean the copy allocated its own string; a shared one would dangle once
    // the source is cleared.
    EXPECT_NE(V_BSTR(&copy.m_id), V_BSTR(&source.m_id));

    // Disturbs the source in three ways: a new id, a cleared variant and an assignment over it.
    // Neither copy may notice.
    source.SetId(L"overwritten");
    ::VariantClear(&source.m_id);
    source = NuvAudioDeviceEntry();
    for (const NuvAudioDeviceEntry* entry : {&copy, &assigned})
    {
        // Stops the test on a wrong type, because the next line reads the union as a string
        // pointer.
        ASSERT_EQ(V_VT(&entry->m_id), VT_BSTR);
        EXPECT_STREQ(V_BSTR(&entry->m_id), L"{0A000000-0000-0000-0000-000000000001}");
        EXPECT_EQ(entry->m_name, L"Speakers");
        EXPECT_TRUE(entry->m_usable && entry->m_carriesApo);
    }

    std::vector<NuvAudioDeviceEntry> list = TwoDevices();
    std::vector<NuvAudioDeviceEntry> listCopy = list;
    // Destroys the original entries, so the lookup below can only succeed on ids the copied list
    // owns.
    list.clear();
    NuvVariant value;
    SetText(value, L"{0B000000-0000-0000-0000-000000000002}");
    EXPECT_EQ(NuvFindDeviceEntry(listCopy, value.v), 1);
}

namespace
{
// Leaves GetWaveOutDeviceId without an override, so the test below reaches the interface's own
// answer.
class Unimplemented : public INuvAudioSystem
{
public:
    bool SetProperty(NuvAudioProperty, const VARIANT&) override { return false; }
    bool GetProperty(NuvAudioProperty, VARIANT&) override { return false; }
    void RefreshControls(const NuvStringList&) override {}
    void GetDevices(std::vector<NuvAudioDeviceEntry>&, bool) override {}
    void Advise(INuvAudioSystemNotify*) override {}
    void Unadvise(INuvAudioSystemNotify*) override {}
    bool TakeDeviceTestFailed(bool) override { return false; }
};
} // namespace

TEST(AudioSystem, HasNoWaveOutDeviceUnlessTheBackEndSaysSo)
{
    Unimplemented system;
    EXPECT_EQ(system.GetWaveOutDeviceId(), 0xFFFFFFFFu);
}
