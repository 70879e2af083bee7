#pragma once
// What the panel tests share: pumping, the hive's controller for a test,
// scripted endpoints, a recording hive listener and tray, and the process
// state to reset between tests.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NuvAurTrayIcon.h"
#include "NuvScratchFolder.h"
#include "NuvUTSControlHandler.h"
#include "NuvWineTray.h"

using nuv::testing::ClickWineTrayIcon;
using nuv::testing::WineTrayIconCount;

// Dispatches every waiting message for the given time.
void PumpFor(DWORD milliseconds);
// Pumps until the condition holds; false after the time-out.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds = 3000);

// Registers a process controller with the hive for the scope.
class ScopedHiveController
{
public:
    explicit ScopedHiveController(INuvUTSProcessController* controller);
    ~ScopedHiveController();
    ScopedHiveController(const ScopedHiveController&) = delete;
    ScopedHiveController& operator=(const ScopedHiveController&) = delete;

private:
    INuvUTSProcessController* m_controller;
};

// The endpoints NuvListPanelEndpoints gives for the scope.
struct FakeEndpoint
{
    std::wstring guid;            // braced
    uint32_t state = 1;           // DEVICE_STATE_*
    std::wstring deviceInstance;  // such as "USB\VID_..."
};
class ScopedFakeEndpoints
{
public:
    explicit ScopedFakeEndpoints(std::vector<FakeEndpoint> endpoints);
    ~ScopedFakeEndpoints();
    ScopedFakeEndpoints(const ScopedFakeEndpoints&) = delete;
    ScopedFakeEndpoints& operator=(const ScopedFakeEndpoints&) = delete;
};

// Records every batch the hive fans out, with its sender.
class RecordingHiveListener : public NuvBasicUTSControlHandler
{
public:
    struct Batch
    {
        NuvUTSControlSettings values;
        const void* sender;
    };
    bool OnSetValues(const NuvUTSControlSettings& batch, const void* sender) override
    {
        m_batches.push_back({batch, sender});
        return true;
    }
    // The batches holding a value of that name.
    std::vector<Batch> With(const char* name) const
    {
        std::vector<Batch> found;
        for (const Batch& batch : m_batches)
            if (batch.values.Find(name))
                found.push_back(batch);
        return found;
    }
    std::vector<Batch> m_batches;
};

// Records what a tray icon asks of the shell; NIM_ADD of an icon already
// there fails, as on Windows.
class RecordingTrayShell : public INuvTrayShell
{
public:
    struct Call
    {
        DWORD message;
        NOTIFYICONDATAW record;
    };
    BOOL Notify(DWORD message, NOTIFYICONDATAW* record) override;
    const std::vector<Call>& Calls() const { return m_calls; }
    int IconCount() const { return int(m_icons.size()); }
    void Clear() { m_calls.clear(); }
    // Explorer restarted: its new taskbar holds none of the icons.
    void ForgetIcons() { m_icons.clear(); }

private:
    std::vector<Call> m_calls;
    std::vector<std::pair<HWND, UINT>> m_icons;
};

// COM, GDI+, the common controls, and the preferences on a scratch folder,
// for a whole test program.
class PanelTestEnvironment : public ::testing::Environment
{
public:
    PanelTestEnvironment();
    ~PanelTestEnvironment() override;
    void SetUp() override;
    void TearDown() override;
    // The scratch folder standing in for local application data.
    static const std::wstring& AppDataFolder();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The string table, application controls, preferences (configured again on
// the scratch folder), shell state and shell values, the Sound panel's
// process-wide flags and its advanced-panel factory, the Voice Pro drawer's
// slider guard, back to their start.
void ResetPanelProcessState();

// The DAV panel's content preferences (per speaker type, in the user's
// hive), gone; the tests that write them share a ctest lock.
void ForgetDavContentPreferences();
