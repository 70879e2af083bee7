// The back ends' hidden window over a stand-in back end: a device selection
// from outside is answered from the last listing; it is carried out at once,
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
// listings. Like the real back ends it listed once as it was made.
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
        m_known = m_present;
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
    // The devices a listing finds now.
    std::vector<std::wstring> m_present{kIdA, kIdB};

private:
    INuvAudioSystem& WindowAudioSystem() override { return *this; }
    LRESULT SelectListedDevice(const VARIANT& id) override
    {
        m_selected.push_back({V_BSTR(&id), NuvControlBatchInProgress()});
        m_current = V_BSTR(&id);
        return 1;
    }
    bool IsCurrentDevice(const VARIANT& id) override
    {
        return !m_current.empty() && V_VT(&id) == VT_BSTR && m_current == V_BSTR(&id);
    }
    bool IsListedDevice(const VARIANT& id) override
    {
        return V_VT(&id) == VT_BSTR && std::find(m_known.begin(), m_known.end(), V_BSTR(&id)) != m_known.end();
    }
    NuvDeferredDeviceSelection& DeferredSelection() override { return m_deferred; }
    bool OnBackEndMessage(UINT, WPARAM, LPARAM, LRESULT&) override { return false; }

    std::vector<Selection>& m_selected;
    std::wstring m_current;
    std::vector<std::wstring> m_known{kIdA, kIdB};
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

TEST_F(AudioSystemWindow, AnIdNotListedIsAnsweredZeroAndAsksForOneListingAtTheTurn)
{
    // C arrives after the last listing: the sender's call lists nothing, and
    // however many tries come before the turn, the turn lists once; that
    // listing answers the next try.
    m_backEnd->m_present.push_back(kUnlisted);
    const int listings = m_backEnd->m_listings;
    for (int i = 0; i < 50; ++i)
    {
        std::wstring c = kUnlisted;
        EXPECT_EQ(SendSelection(Window(), c), 0);
    }
    EXPECT_EQ(m_backEnd->m_listings, listings);
    EXPECT_TRUE(m_selected.empty());
    EXPECT_TRUE(nuv::PumpMessagesUntil([&] { return m_backEnd->m_listings > listings; }, kTurnMs));
    ASSERT_TRUE(Rests());
    EXPECT_EQ(m_backEnd->m_listings, listings + 1);
    // Nothing was selected by the tries that were answered 0.
    EXPECT_TRUE(m_selected.empty());

    std::wstring c = kUnlisted;
    EXPECT_EQ(SendSelection(Window(), c), 1);
    EXPECT_EQ(m_selected, (std::vector<Selection>{{kUnlisted, false}}));
    EXPECT_EQ(m_backEnd->m_listings, listings + 1);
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
