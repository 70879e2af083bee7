/*
 * Finds and loads Ampero.dll, binds its single entry and sends it one-byte commands. BindLibrary
 * runs LoadAmperoLibrary on a local binding and keeps only the entry, in g_entry. Evaluate calls
 * through g_entry, so BindLibrary must have succeeded first; until then it returns -1, and
 * QueryIsSmartMode judges the byte it filled in itself.
 */
#include "SystemController.h"

#include <vector>

#include "Function.h"
#include "VoltmindLogic.h"

namespace nuv::voltmind
{
namespace
{
constexpr wchar_t kLibraryName[] = L"Ampero.dll";

std::wstring InFolder(const std::wstring& folder)
{
    if (folder.empty())
        return {};
    return folder + L"\\" + kLibraryName;
}

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    // GetSystemDirectoryW returns the size it needs when the buffer is too small, so a length of
    // MAX_PATH or more means no path was written.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return folder;
}

HMODULE LoadFromSafeFolders(LoadLibraryExFunction load)
{
    HMODULE module = load(kLibraryName, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    // ERROR_INVALID_PARAMETER is how LoadLibraryExW refuses flags it does not know. Any other
    // failure is final and the paths below are not tried.
    if (module || ::GetLastError() != ERROR_INVALID_PARAMETER)
        return module;
    // The flags are unknown here: the same folders by full path. The altered
    // search path makes the library's own imports start in its folder too.
    for (const std::wstring& path : {InFolder(ProgramFolder()), InFolder(SystemFolder())})
    {
        if (path.empty())
            continue;
        if ((module = load(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) != nullptr)
            return module;
    }
    return nullptr;
}
} // namespace

AmperoLoadResult LoadAmperoLibrary(AmperoBinding& binding, LoadLibraryExFunction load)
{
    // Cleared before the old module is replaced, so a failed load cannot leave an entry pointing
    // into a library already freed.
    binding.entry = nullptr;
    binding.module.Reset(LoadFromSafeFolders(load));
    if (!binding.module)
        return AmperoLoadResult::NotFound;
    binding.entry = reinterpret_cast<AmperoEvaluateEntry>(
        reinterpret_cast<void*>(::GetProcAddress(binding.module.Get(), "AmperoEvaluate")));
    if (!binding.entry)
    {
        binding.module.Reset();
        return AmperoLoadResult::NoEntry;
    }
    return AmperoLoadResult::Bound;
}

std::wstring ProgramFolder()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;)
    {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A cut-off path returns the full buffer size, so only a smaller length is a whole path.
        // Otherwise the buffer doubles: 260, 520, 1040 and so on to 33280, where the loop gives
        // up.
        if (length < path.size())
        {
            std::wstring folder(path.data(), length);
            const size_t slash = folder.find_last_of(L"\\/");
            return slash == std::wstring::npos ? std::wstring{} : folder.substr(0, slash);
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

} // namespace nuv::voltmind

namespace
{
constexpr wchar_t kBindScope[] = L"CVoltmindDlg::OnInitDialog";
// Bound once, never released: the library serves the whole run.
constinit nuv::voltmind::AmperoEvaluateEntry g_entry = nullptr;
} // namespace

bool SystemController::BindLibrary()
{
    if (g_entry)
        return true;
    // GetModuleHandleW appends ".dll" to a bare name, so this finds a copy loaded from whatever
    // folder.
    if (::GetModuleHandleW(L"Ampero"))
    {
        Function::Trace(true, kBindScope, L"Ampero.dll error");
        return false;
    }
    nuv::voltmind::AmperoBinding binding;
    if (nuv::voltmind::LoadAmperoLibrary(binding) != nuv::voltmind::AmperoLoadResult::Bound)
    {
        Function::Trace(true, kBindScope, L"Ampero.dll ERROR!");
        Function::Trace(true, kBindScope, L"Ampero.dll error");
        return false;
    }
    g_entry = binding.entry;
    // Without this the local binding would unload the library on return and leave g_entry
    // dangling.
    binding.module.Release();
    return true;
}

bool SystemController::IsBound()
{
    return g_entry != nullptr;
}

int SystemController::Evaluate(unsigned char command, unsigned char* answer)
{
    if (!g_entry)
        return -1;
    const unsigned char input = command;
    return g_entry('E', &input, 1, answer, answer ? 1 : 0);
}

bool QueryIsSmartMode(bool smartNow)
{
    unsigned char answer = nuv::voltmind::AnswerOf(smartNow);
    SystemController::Evaluate(nuv::voltmind::AmperoQueryMode, &answer);
    return nuv::voltmind::AnswerMeansSmart(answer);
}
