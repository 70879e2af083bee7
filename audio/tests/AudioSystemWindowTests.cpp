// The back ends' hidden window over a stand-in back end: a device selection
// from outside is answered from what is there now; it is carried out at once,
// or, when it meets a batch of control values, once that batch is over, or,
// right after another switch, at the window's next turn.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "NuvAudioSystemWindow.h"
#include "NuvMessagePump.h"
#include "NuvSpacedNotice.h"
#include "NuvUTSControlHandler.h"

namespace
{
const std::wstring kIdA = L"{0A000000-0000-0000-0000-000000000001}";
const std::wstring kIdB = L"{0B000000-0000-0000-0000-000000000002}";
const std::wstring kUnlisted = L"{0C000000-0000-0000-0000-000000000003}";
// Long enough for the window's turn under a loaded Wine.
constexpr DWORD kTurnMs = 5000;

struct Selection
{
    std::wstring id;
    bool duringBatch;
    bool operator==(const Selection&) const = default;
    friend void PrintTo(const Selection& selection, std::ostream* out)
    {
        *out << ::testing::PrintToString(selection.id) << (selection.duringBatch ? " during a batch" : "");
    }
};

// Lists A and B (and whatever arrives) and records what its window makes
// current, and whether a batch was being handled then; counts its device
// listings and its look-ups of one device.
class StandInBackEnd : public INuvAudioSystem, private INuvAudioSystemWindowOwner
{
public:
    explicit StandInBackEnd(std::vector<Selection>& selected) : m_selected(selected)
    {
        m_window = NuvCreateAudioSystemWindow(L"NuvAudioSystemWindowTestClass", this);
    }
    ~StandInBackEnd() override { m_window.Reset(); }

    HWND Window() const { return m_window.Get(); }

    bool SetProperty(NuvAudioProperty, const VARIANT&) override { return false; }
    bool GetProperty(NuvAudioProperty, VARIANT&) override { return false; }
    void RefreshControls(const NuvStringList&) override {}
    void GetDevices(std::vector<NuvAudioDeviceEntry>& list, bool) override
    {
        ++m_listings;
        for (const std::wstring& id : m_present)
        {
            NuvAudioDeviceEntry entry;
            entry.SetId(id);
            list.push_back(entry);
        }
    }
    void Advise(INuvAudioSystemNotify*) override {}
    void Unadvise(INuvAudioSystemNotify*) override {}
    bool TakeDeviceTestFailed(bool) override { return false; }

    // Nothing current, as before the first selection.
    void Forget() { m_current.clear(); }
    // No turn coming: the next selection is carried out at once.
    bool Resting() const { return !m_deferred.IsSpacing() && !m_deferred.IsWaking(); }
    int m_listings = 0;
    int m_lookups = 0;
    // The devices there now.
    std::vector<std::wstring> m_present{kIdA, kIdB};

private:
    LRESULT SelectListedDevice(const VARIANT& id) override
    {
        // As the real ones do, a device that has gone is refused.
        if (!IsPresent(id))
            return 0;
        m_selected.push_back({V_BSTR(&id), NuvControlBatchInProgress()});
        m_current = V_BSTR(&id);
        return 1;
    }
    bool IsCurrentDevice(const VARIANT& id) override
    {
        return !m_current.empty() && V_VT(&id) == VT_BSTR && m_current == V_BSTR(&id);
    }
    bool IsDeviceThere(const VARIANT& id) override
    {
        ++m_lookups;
        return IsPresent(id);
    }
    bool IsPresent(const VARIANT& id) const
    {
        return V_VT(&id) == VT_BSTR && std::find(m_present.begin(), m_present.end(), V_BSTR(&id)) != m_present.end();
    }
    NuvDeferredDeviceSelection& DeferredSelection() override { return m_deferred; }
    bool OnBackEndMessage(UINT, WPARAM, LPARAM, LRESULT&) override { return false; }

    std::vector<Selection>& m_selected;
    std::wstring m_current;
    NuvDeferredDeviceSelection m_deferred;
    nuv::ScopedOwnedWindow m_window;
};

// Runs the step while a batch is being handled, as a panel's reaction to a
// click is when the tray icon's update waits on Explorer.
void DuringBatch(const std::function<void()>& step)
{
    class StepHandler : public NuvBasicUTSControlHandler
    {
    public:
        explicit StepHandler(const std::function<void()>& step) : m_step(step) {}
        bool OnSetValues(const NuvUTSControlSettings&, const void*) override
        {
            m_step();
            return true;
        }

    private:
        const std::function<void()>& m_step;
    } handler(step);
    handler.SetControlValues({NuvUTSControlValue("AURGLOB-Global Enable", 1)}, nullptr);
}

// The selection another program sends; the sender's buffer is its own.
LRESULT SendSelection(HWND window, std::wstring& id)
{
    COPYDATASTRUCT data{};
    data.dwData = kNuvSelectDeviceCopyDataId;
    data.cbData = static_cast<DWORD>((id.size() + 1) * sizeof(wchar_t));
    data.lpData = id.data();
    return ::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

class AudioSystemWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_backEnd = std::make_unique<StandInBackEnd>(m_selected);
        ASSERT_NE(m_backEnd->Window(), nullptr);
    }
    void TearDown() override
    {
        m_backEnd.reset();
        nuv::DispatchWaitingMessages();
    }
    HWND Window() const { return m_backEnd->Window(); }
    // Pumps until the selections made are these, within kTurnMs.
    bool SelectedBecomes(const std::vector<Selection>& expected)
    {
        return nuv::PumpMessagesUntil([&] { return m_selected == expected; }, kTurnMs);
    }
    bool Rests()
    {
        return nuv::PumpMessagesUntil([&] { return m_backEnd->Resting(); }, kTurnMs);
    }

    std::vector<Selection> m_selected;
    std::unique_ptr<StandInBackEnd> m_backEnd;
};
} // namespace

TEST_F(AudioSystemWindow, SelectionOutsideABatchIsCarriedOutAtOnce)
{
    std::wstring id = kIdB;
    EXPECT_EQ(SendSelection(Window(), id), 1);
    EXPECT_EQ(m_selected, (std::vector<Selection>{{kIdB, false}}));
    std::wstring unlisted = kUnlisted;
    EXPECT_EQ(SendSelection(Window(), unlisted), 0);
    nuv::DispatchWaitingMessages();
    EXPECT_EQ(m_selected.size(), 1u);
}

TEST_F(AudioSystemWindow, SelectionDuringABatchWaitsForItsEndWithItsOwnCopyOfTheId)
{
    DuringBatch([&] {
        std::wstring id = kIdB;
        EXPECT_EQ(SendSelection(Window(), id), 1);
        // The sender's buffer is gone once it has its answer.
        id.assign(id.size(), L'X');
        std::wstring unlisted = kUnlisted;
        EXPECT_EQ(SendSelection(Window(), unlisted), 0);
        EXPECT_TRUE(m_selected.empty());
    });
    // From the window's queue, after the message that ended the batch.
    EXPECT_TRUE(m_selected.empty());
    nuv::DispatchWaitingMessages();
    EXPECT_EQ(m_selected, (std::vector<Selection>{{kIdB, false}}));
}

TEST_F(AudioSystemWindow, TheLatestSelectionWins)
{
    const struct
    {
        const char* name;
        std::function<void(HWND)> after; // what follows the held selection of A
        std::vector<Selection> selected;
    } cases[] = {
        {"another during the same batch",
         [](HWND window) {
             DuringBatch([&] {
                 std::wstring a = kIdA;
                 std::wstring b = kIdB;
                 EXPECT_EQ(SendSelection(window, a), 1);
                 EXPECT_EQ(SendSelection(window, b), 1);
             });
         },
         {{kIdB, false}}},
        {"another after the batch, before the wake-up",
         [](HWND window) {
             DuringBatch([&] {
                 std::wstring a = kIdA;
                 EXPECT_EQ(SendSelection(window, a), 1);
             });
             std::wstring b = kIdB;
             EXPECT_EQ(SendSelection(window, b), 1);
         },
         {{kIdB, false}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Rests());
        m_selected.clear();
        m_backEnd->Forget();
        c.after(Window());
        EXPECT_TRUE(SelectedBecomes(c.selected)) << testing::PrintToString(m_selected);
        nuv::DispatchWaitingMessages();
        EXPECT_EQ(m_selected, c.selected);
    }
}

TEST_F(AudioSystemWindow, TheCurrentDeviceChosenAgainChangesNothingAndListsNothing)
{
    std::wstring b = kIdB;
    ASSERT_EQ(SendSelection(Window(), b), 1);
    nuv::DispatchWaitingMessages();
    const int listings = m_backEnd->m_listings;
    const struct
    {
        const char* name;
        std::function<void(HWND)> send;
    } cases[] = {
        {"outside a batch", [](HWND window) {
             std::wstring again = kIdB;
             EXPECT_EQ(SendSelection(window, again), 1);
         }},
        {"during a batch", [](HWND window) {
             DuringBatch([&] {
                 std::wstring again = kIdB;
                 EXPECT_EQ(SendSelection(window, again), 1);
             });
         }},
        // The latest choice wins: what was held for later goes.
        {"after another held in a batch", [](HWND window) {
             DuringBatch([&] {
                 std::wstring a = kIdA;
                 std::wstring again = kIdB;
                 EXPECT_EQ(SendSelection(window, a), 1);
                 EXPECT_EQ(SendSelection(window, again), 1);
             });
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.send(Window());
        nuv::DispatchWaitingMessages();
        EXPECT_TRUE(Rests());
        EXPECT_EQ(m_selected, (std::vector<Selection>{{kIdB, false}}));
    }
    EXPECT_EQ(m_backEnd->m_listings, listings);
}

TEST_F(AudioSystemWindow, ChoicesBeforeThePanelsHadATurnAreCarriedOutAsOneTheLatestWinning)
{
    // A program sending one choice after another: the first is carried out
    // at once; those that come before the window's next turn wait, and only
    // the latest of them is carried out, after what is posted and after the
    // quit. None of them lists the devices.
    const int listings = m_backEnd->m_listings;
    std::wstring a = kIdA;
    std::wstring b = kIdB;
    EXPECT_EQ(SendSelection(Window(), a), 1);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(SendSelection(Window(), b), 1);
        EXPECT_EQ(SendSelection(Window(), a), 1);
    }
    EXPECT_EQ(SendSelection(Window(), b), 1);
    EXPECT_EQ(m_backEnd->m_listings, listings);
    EXPECT_EQ(m_selected, (std::vector<Selection>{{kIdA, false}}));

    // The panel's quit, and a message of its own, come first.
    constexpr UINT kPanelsOwn = WM_APP + 7;
    ::PostMessageW(Window(), kPanelsOwn, 0, 0);
    ::PostQuitMessage(0);
    std::vector<UINT> order;
    MSG message;
    const ULONGLONG end = ::GetTickCount64() + kTurnMs;
    while (m_selected.size() < 2 && ::GetTickCount64() < end)
    {
        if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            continue;
        }
        if (message.message == kPanelsOwn || message.message == WM_QUIT)
            order.push_back(message.message);
        if (message.message != WM_QUIT)
            ::DispatchMessageW(&message);
        if (m_selected.size() >= 2)
            order.push_back(0);
    }
    EXPECT_EQ(order, (std::vector<UINT>{kPanelsOwn, WM_QUIT, 0}));
    EXPECT_EQ(m_selected, (std::vector<Selection>{{kIdA, false}, {kIdB, false}}));
    EXPECT_EQ(m_backEnd->m_listings, listings);

    // Once a turn found nothing waiting, a choice is carried out at once again.
    ASSERT_TRUE(Rests());
    EXPECT_EQ(SendSelection(Window(), a), 1);
    EXPECT_EQ(m_selected.back(), (Selection{kIdA, false}));
}

TEST_F(AudioSystemWindow, AChoiceIsAnsweredFromWhatIsThereNow)
{
    const struct
    {
        const char* name;
        // What changes after the back end last listed, before the choice.
        std::function<void(std::vector<std::wstring>& present)> change;
        std::wstring chosen;
        LRESULT answer;
        std::vector<Selection> selected;
    } cases[] = {
        {"a device that has just arrived, at the first try",
         [](std::vector<std::wstring>& present) { present.push_back(kUnlisted); }, kUnlisted, 1, {{kUnlisted, false}}},
        {"a device that has left",
         [](std::vector<std::wstring>& present) { present.erase(present.begin() + 1); }, kIdB, 0, {}},
        {"an id that was never there", [](std::vector<std::wstring>&) {}, kUnlisted, 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_backEnd = std::make_unique<StandInBackEnd>(m_selected);
        m_selected.clear();
        std::vector<NuvAudioDeviceEntry> listed;
        m_backEnd->GetDevices(listed, false);
        c.change(m_backEnd->m_present);
        std::wstring id = c.chosen;
        EXPECT_EQ(SendSelection(Window(), id), c.answer);
        EXPECT_EQ(m_selected, c.selected);
        // One device looked up, none listed.
        EXPECT_EQ(m_backEnd->m_lookups, 1);
        EXPECT_EQ(m_backEnd->m_listings, 1);
        ASSERT_TRUE(Rests());
        EXPECT_EQ(m_selected, c.selected);
    }
}

TEST_F(AudioSystemWindow, ADeviceThatLeavesWhileItsChoiceWaitsIsNotSwitchedTo)
{
    std::wstring a = kIdA;
    std::wstring b = kIdB;
    ASSERT_EQ(SendSelection(Window(), a), 1);
    // B waits for the turn after A's switch, and leaves meanwhile.
    ASSERT_EQ(SendSelection(Window(), b), 1);
    m_backEnd->m_present = {kIdA};
    ASSERT_TRUE(Rests());
    EXPECT_EQ(m_selected, (std::vector<Selection>{{kIdA, false}}));
}

TEST_F(AudioSystemWindow, AFloodOfAnUnknownIdCostsOneLookUpPerSpacing)
{
    // Every 100 ms for a second, from a sender that never gives up; C comes
    // half-way, and the next look-up finds it.
    const ULONGLONG started = ::GetTickCount64();
    LRESULT last = 0;
    int tries = 0;
    while (::GetTickCount64() - started < 1000)
    {
        if (tries == 5)
            m_backEnd->m_present.push_back(kUnlisted);
        std::wstring c = kUnlisted;
        last = SendSelection(Window(), c);
        ++tries;
        if (last == 1)
            break;
        nuv::PumpMessagesFor(100);
    }
    const ULONGLONG spacings = (::GetTickCount64() - started) / kNuvOutsideChoiceSpacingMs;
    EXPECT_EQ(last, 1) << "the device that came was never found";
    EXPECT_GE(m_backEnd->m_lookups, 2);
    EXPECT_LE(static_cast<ULONGLONG>(m_backEnd->m_lookups), spacings + 1);
    EXPECT_LT(m_backEnd->m_lookups, tries);
    EXPECT_EQ(m_selected, (std::vector<Selection>{{kUnlisted, false}}));
}

TEST_F(AudioSystemWindow, ATimerPostedBeforeTheSpacingCarriesOutNothing)
{
    std::wstring a = kIdA;
    std::wstring b = kIdB;
    const ULONGLONG switched = nuv::SpacingClockMs();
    ASSERT_EQ(SendSelection(Window(), a), 1);
    ASSERT_EQ(SendSelection(Window(), b), 1);
    // Another program's timer messages of the turn's id, well before it.
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(::PostMessageW(Window(), WM_TIMER, kNuvOutsideChoiceTimer, 0));
        nuv::DispatchWaitingMessages();
        if (nuv::SpacingClockMs() - switched + 20 >= kNuvOutsideChoiceSpacingMs)
            break; // a very slow machine: the rest would not be early
        EXPECT_EQ(m_selected, (std::vector<Selection>{{kIdA, false}})) << "forged timer " << i;
    }
    // The real turn carries out B, a spacing after A.
    ASSERT_TRUE(SelectedBecomes({{kIdA, false}, {kIdB, false}}));
    EXPECT_GE(nuv::SpacingClockMs() - switched + 20, kNuvOutsideChoiceSpacingMs);
}

TEST_F(AudioSystemWindow, AWakeUpDispatchedInsideALaterBatchWaitsForThatOne)
{
    DuringBatch([&] {
        std::wstring id = kIdB;
        EXPECT_EQ(SendSelection(Window(), id), 1);
    });
    // A modal loop inside the next batch takes the wake-up off the queue.
    DuringBatch([&] {
        nuv::DispatchWaitingMessages();
        EXPECT_TRUE(m_selected.empty());
    });
    nuv::DispatchWaitingMessages();
    EXPECT_EQ(m_selected, (std::vector<Selection>{{kIdB, false}}));
}

TEST_F(AudioSystemWindow, NothingHeldNothingSelected)
{
    // A wake-up from another program finds nothing held.
    EXPECT_EQ(::SendMessageW(Window(), kNuvMsgSelectDeferredDevice, 0, 0), 0);
    ASSERT_TRUE(::PostMessageW(Window(), kNuvMsgSelectDeferredDevice, 0, 0));
    nuv::DispatchWaitingMessages();
    EXPECT_TRUE(m_selected.empty());

    // A back end that goes while its selection waits selects nothing, and a
    // later batch's end finds nothing of it.
    DuringBatch([&] {
        std::wstring id = kIdB;
        EXPECT_EQ(SendSelection(Window(), id), 1);
        m_backEnd.reset();
    });
    nuv::DispatchWaitingMessages();
    DuringBatch([] {});
    nuv::DispatchWaitingMessages();
    EXPECT_TRUE(m_selected.empty());
}
