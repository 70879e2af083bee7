#include "NuvStartHelpers.h"

#include "NuvAPOAudioSystem.h"
#include "NuvAuSoundMainPanel.h"
#include "NuvAurelMainWindow.h"
#include "NuvKernelAudioSystem.h"
#include "NuvMainWindowMessages.h"
#include "NuvScopedWin.h"

namespace
{
constexpr DWORD kExclusionTimeoutMs = 5000;
constexpr DWORD kExclusionPollMs = 50;

NuvWindowProcessLookup& WindowProcessOf()
{
    static NuvWindowProcessLookup lookup = [](HWND window) {
        DWORD processId = 0;
        (void)::GetWindowThreadProcessId(window, &processId);
        return processId;
    };
    return lookup;
}

// Held by a running panel of either edition; one of another account counts
// too (access denied).
bool AppMutexExists(const wchar_t* name)
{
    if (!name)
        return false;
    nuv::ScopedHandle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, name));
    return mutex || ::GetLastError() == ERROR_ACCESS_DENIED;
}

} // namespace

std::unique_ptr<INuvAudioSystem> MakeApoBackEnd()
{
    auto backEnd = std::make_unique<NuvAPOAudioSystem>();
    if (!backEnd->SelectInitialDevice())
        return nullptr;
    return backEnd;
}

std::unique_ptr<INuvAudioSystem> MakeKernelBackEnd(const GUID& deviceType)
{
    if (::IsEqualGUID(deviceType, GUID_NULL))
        return nullptr;
    auto backEnd = std::make_unique<NuvKernelAudioSystem>();
    if (!backEnd->Open(deviceType))
        return nullptr;
    return backEnd;
}

NuvWindowlessPanel WindowlessPanelOf(NuvSkinnableWindow* panel)
{
    NuvWindowlessPanel windowless;
    windowless.mainWindow = dynamic_cast<NuvAurelMainWindow*>(panel);
    windowless.actions = dynamic_cast<INuvMainPanelActions*>(panel);
    windowless.isSoundPanel = dynamic_cast<NuvAuSoundMainPanel*>(panel) != nullptr;
    return windowless;
}

void SetWindowProcessLookupForTesting(NuvWindowProcessLookup lookup)
{
    static const NuvWindowProcessLookup original = WindowProcessOf();
    WindowProcessOf() = lookup ? std::move(lookup) : original;
}

bool IsRightToLeftLanguage(const std::wstring& tag)
{
    const std::wstring primary = tag.substr(0, tag.find(L'-'));
    return primary == L"he" || primary == L"ar";
}

void CloseOtherEditionWindow(const wchar_t* windowClass, const wchar_t* appMutexName)
{
    HWND other = ::FindWindowW(windowClass, nullptr);
    if (!other)
        return;
    const DWORD processId = WindowProcessOf()(other);
    // Our own process never ends while we wait on it.
    const bool own = processId == ::GetCurrentProcessId();
    nuv::ScopedHandle process(processId != 0 && !own ? ::OpenProcess(SYNCHRONIZE, FALSE, processId) : nullptr);
    DWORD_PTR result = 0;
    (void)::SendMessageTimeoutW(other, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, kExclusionTimeoutMs, &result);
    if (process)
    {
        (void)::WaitForSingleObject(process.Get(), kExclusionTimeoutMs);
        return;
    }
    if (own)
        return;
    // No process to wait on (it runs for another account, or the window's
    // owner could not be told): what outlives the window is its process's
    // hold on the app mutex, which would end this start at the single
    // instance without a panel. Both are polled, within the same bound.
    const ULONGLONG end = ::GetTickCount64() + kExclusionTimeoutMs;
    while ((::IsWindow(other) || AppMutexExists(appMutexName)) && ::GetTickCount64() < end)
        ::Sleep(kExclusionPollMs);
}
