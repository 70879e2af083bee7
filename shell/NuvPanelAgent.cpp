/*
 * Holds a start back until an active endpoint carries the APO, then lets it go on as the panel.
 * RunAgentWait calls Run in a loop and turns each result into going on, ending or trying again
 * after a pause. Run takes the agent mutex, makes the hidden window and the back end, and pumps
 * messages. Audio events and window messages record the outcome in m_result, and a quit message
 * makes Run return it. The mutex and the back end outlive a single Run, while the window is made
 * anew each time.
 */
#include "NuvPanelAgent.h"

#include <vector>

#include "NuvAPOAudioSystem.h"
#include "NuvOwnedWindow.h"
#include "NuvShellState.h"

namespace
{
class ApoAgentAudio : public INuvAgentAudio
{
public:
    INuvAudioSystem& System() override { return m_system; }
    bool SelectInitialDevice() override { return m_system.SelectInitialDevice(); }

private:
    NuvAPOAudioSystem m_system;
};
} // namespace

std::unique_ptr<INuvAgentAudio> MakeApoAgentAudio()
{
    return std::make_unique<ApoAgentAudio>();
}

NuvPanelAgent::NuvPanelAgent(NuvAgentAudioFactory makeAudio) : m_makeAudio(std::move(makeAudio)) {}

NuvPanelAgent::~NuvPanelAgent()
{
    if (m_window)
    {
        m_window.Reset();
        // Its WM_DESTROY asks for a quit that ends nobody's loop now.
        MSG quit;
        (void)::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
    // The mutex goes last, so the name is given up only once the back end is gone.
    m_audio.reset();
    m_mutex.Reset();
}

void NuvPanelAgent::ReleaseMutex()
{
    m_mutex.Reset();
}

void NuvPanelAgent::ReleaseAudio()
{
    m_audio.reset();
}

int NuvPanelAgent::Run(const wchar_t* mutexName)
{
    m_result = kAgentUndecided;
    // A retry keeps the handle it has. Creating the mutex again would report ERROR_ALREADY_EXISTS
    // for the agent's own handle, and the agent would give way to itself.
    if (!m_mutex)
    {
        m_mutex.Reset(::CreateMutexW(nullptr, TRUE, mutexName));
        if (m_mutex && ::GetLastError() == ERROR_ALREADY_EXISTS)
            m_result = kAgentOtherWaits;
    }
    if (m_result != kAgentUndecided)
        return m_result;

    if (!CreateAgentWindow())
        return m_result = kAgentNoWindow;
    // Made here, not with the agent: a start that never waits (kernel, "p=",
    // "r=") must not select devices or set up endpoint keys for it.
    if (!m_audio && m_makeAudio)
        m_audio = m_makeAudio();
    // Without a back end the result stays kAgentUndecided, which RunAgentWait answers with a pause
    // and another Run.
    if (!m_audio)
        return m_result;
    (void)m_audio->SelectInitialDevice();
    // An endpoint that is already active may raise no activation event, so the list is checked
    // before waiting for one.
    if (HasAPODevice())
        return m_result = kAgentDevicePresent;

    m_audio->System().Advise(this);
    MSG message;
    // Ends on WM_QUIT, which gives 0, and on an error, which gives -1.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    m_audio->System().Unadvise(this);
    return m_result;
}

bool NuvPanelAgent::HasAPODevice()
{
    if (!m_audio)
        return false;
    std::vector<NuvAudioDeviceEntry> devices;
    m_audio->System().GetDevices(devices, false);
    for (const NuvAudioDeviceEntry& device : devices)
    {
        if (device.m_usable)
            return true;
    }
    return false;
}

void NuvPanelAgent::OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t)
{
    if (event != NuvAudioSystemEvent::DeviceActivated || !HasAPODevice())
        return;
    // Set before the quit is posted, because Run returns m_result as soon as its loop ends.
    m_result = kAgentDevicePresent;
    if (m_window)
        ::PostMessageW(m_window.Get(), WM_QUIT, 0, 0);
    else
        ::PostQuitMessage(0);
}

bool NuvPanelAgent::CreateAgentWindow()
{
    if (m_window)
    {
        m_window.Reset();
        // Its WM_DESTROY asked the loop to end; that request belongs to the
        // wait that is over.
        MSG quit;
        (void)::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
    m_window = nuv::CreateOwnedWindow(kAgentWindowClass, &NuvPanelAgent::AgentWndProc, this);
    return static_cast<bool>(m_window);
}

LRESULT CALLBACK NuvPanelAgent::AgentWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* agent = nuv::TrackWindowOwnerAs<NuvPanelAgent>(window, message, lParam);
    switch (message)
    {
    case WM_NCCREATE:
        return TRUE;
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        // Destroyed by another hand: nothing left to destroy.
        if (agent && agent->m_window.Get() == window)
            (void)agent->m_window.Release();
        ::PostQuitMessage(0);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // A logoff another program cancelled ends nothing.
        if (agent && wParam)
            agent->m_result = kAgentSessionEnds;
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RunAgentWait(NuvPanelAgent& agent, const NuvAgentWaitOptions& options, int& exitCode)
{
    int windowFailures = 0;
    for (bool first = true;; first = false)
    {
        if (!first)
        {
            if (options.pause)
                options.pause(options.retryPauseMs);
            else
                ::Sleep(options.retryPauseMs);
        }
        switch (agent.Run(options.agentMutexName))
        {
        case kAgentDevicePresent:
            return true;
        case kAgentSessionEnds:
            exitCode = 1;
            return false;
        case kAgentOtherWaits:
        {
            NuvShellState::Instance().SetAgent(false);
            // A panel that already runs holds the app mutex: then this start
            // goes on and asks it to show itself.
            nuv::ScopedHandle probe(::CreateMutexW(nullptr, TRUE, options.appMutexName));
            const bool panelRuns = probe && ::GetLastError() == ERROR_ALREADY_EXISTS;
            // Closed before the start goes on, since an open handle would keep the name existing
            // and a later check in this process would find it.
            probe.Reset();
            if (panelRuns)
                return true;
            exitCode = 1;
            return false;
        }
        case kAgentNoWindow:
            // Counts failures in a row. With the defaults the tenth ends the start, after nine
            // pauses of 1000 ms.
            if (++windowFailures >= options.maxWindowFailures)
            {
                exitCode = 1;
                return false;
            }
            break;
        default:
            // Any undecided wait got its window, so nine failures followed by one such wait count
            // from zero again.
            windowFailures = 0;
            break;
        }
    }
}
