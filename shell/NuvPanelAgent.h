#pragma once
// The agent: a start with the APO back end waits here, hidden and without a
// skin window, until Windows lists an active endpoint that carries the APO.
// Its named mutex keeps one waiting instance per logon; it is held for the
// whole life of the process that took it, also after it became the panel.

#include <windows.h>

#include <functional>
#include <memory>

#include "NuvAudioSystem.h"
#include "NuvOwnedWindow.h"
#include "NuvScopedWin.h"

// The back end the agent waits on: the APO one in the program, a scripted
// one in the tests. Made at the agent's first Run and kept until the start
// has made the panel's own (ReleaseAudio).
class INuvAgentAudio
{
public:
    virtual ~INuvAgentAudio() = default;
    virtual INuvAudioSystem& System() = 0;
    virtual bool SelectInitialDevice() = 0;
};
using NuvAgentAudioFactory = std::function<std::unique_ptr<INuvAgentAudio>()>;

// A NuvAPOAudioSystem. COM must be started on the thread.
std::unique_ptr<INuvAgentAudio> MakeApoAgentAudio();

// Any back end with SelectInitialDevice, owned or borrowed.
template <class Backend> class NuvAgentAudioOf : public INuvAgentAudio
{
public:
    explicit NuvAgentAudioOf(Backend& system) : m_system(system) {}
    INuvAudioSystem& System() override { return m_system; }
    bool SelectInitialDevice() override { return m_system.SelectInitialDevice(); }

private:
    Backend& m_system;
};

// The results of Run.
enum NuvAgentResult : int
{
    kAgentUndecided = 0,    // the wait ended for another reason
    kAgentOtherWaits = 1,   // another process holds the agent mutex
    kAgentDevicePresent = 2,
    kAgentSessionEnds = 3,  // Windows ended the logon during the wait
    kAgentNoWindow = 4,
};

inline constexpr const wchar_t* kAgentMutexName = L"Local\\NuvAurelAgentMutex";
inline constexpr const wchar_t* kAgentWindowClass = L"NuvPanelAgent";

class NuvPanelAgent : public INuvAudioSystemNotify
{
public:
    explicit NuvPanelAgent(NuvAgentAudioFactory makeAudio = &MakeApoAgentAudio);
    ~NuvPanelAgent() override;
    NuvPanelAgent(const NuvPanelAgent&) = delete;
    NuvPanelAgent& operator=(const NuvPanelAgent&) = delete;

    // Only a device activation counts: with an APO endpoint then listed the
    // wait ends with 2.
    void OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t value) override;
    // Takes the mutex of that name on the first call, then waits.
    virtual int Run(const wchar_t* mutexName);
    // Whether the back end lists a usable (APO-carrying) active device.
    virtual bool HasAPODevice();

    // Destroys the window of an earlier Run and makes a new hidden one.
    bool CreateAgentWindow();
    HWND Window() const { return m_window.Get(); }
    // Lets another instance take the agent's place: the relaunched start
    // would otherwise find the mutex held and give way to nobody.
    void ReleaseMutex();
    // The wait is over and the panel has its own back end: a second one in
    // the process would answer every outside write, notice and device
    // choice once more. Not during Run.
    void ReleaseAudio();

private:
    static LRESULT CALLBACK AgentWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    int m_result = kAgentUndecided;
    nuv::ScopedHandle m_mutex;
    bool m_mutexTaken = false;
    nuv::ScopedOwnedWindow m_window;
    NuvAgentAudioFactory m_makeAudio;
    std::unique_ptr<INuvAgentAudio> m_audio;
};

// The start-up's wait (its exit code when the start ends here):
// - 2 goes on; 3 ends with 1;
// - 1 clears the agent flag and goes on only when a panel already holds the
//   app mutex (the start will ask it to show itself), else ends with 1;
// - 0 and 4 run again after a pause; ten 4 in a row end with 1, since a
//   window that cannot be made will not be made by the next try either.
struct NuvAgentWaitOptions
{
    const wchar_t* agentMutexName = kAgentMutexName;
    const wchar_t* appMutexName = nullptr;
    DWORD retryPauseMs = 1000;
    int maxWindowFailures = 10;
    std::function<void(DWORD)> pause; // Sleep when empty
};
// True when the start goes on; otherwise exitCode is set.
bool RunAgentWait(NuvPanelAgent& agent, const NuvAgentWaitOptions& options, int& exitCode);
