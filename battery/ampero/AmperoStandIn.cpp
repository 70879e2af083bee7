// A stand-in for the notebook maker's power library "Ampero.dll", for tests
// only (never shipped): the one entry the battery utility calls, with the
// call shape and the four command bytes it relies on, over a small state
// file instead of the battery's firmware.
//
//   AMPERO_SIM_STATE  state file, re-read at every call (default: Ampero.sim
//                     beside this library). Lines of key=value:
//                       mode=smart|full      the battery's mode (default full)
//                       full_answer=N        the query's answer in Full mode (1)
//                       fault=none|noanswer|fail|refuse
//                                            noanswer: the call returns 0 and
//                                            does nothing; fail: it returns
//                                            non-zero and does nothing;
//                                            refuse: only the two mode
//                                            changes fail so
//                       resets=N             learning resets so far
//   AMPERO_SIM_LOG    file that gets one line per call (none when unset)
//
// Built a second time with AMPERO_STANDIN_NO_EXPORT: a library without the
// entry, as a broken installation would have.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct State
{
    std::string mode = "full";
    int fullAnswer = 1;
    std::string fault = "none";
    int resets = 0;
};

std::wstring Environment(const wchar_t* name)
{
    wchar_t value[1024] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

std::wstring StatePath()
{
    std::wstring path = Environment(L"AMPERO_SIM_STATE");
    if (!path.empty())
        return path;
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&StatePath), &self);
    wchar_t module[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(self, module, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return L"Ampero.sim";
    path.assign(module, length);
    const size_t slash = path.find_last_of(L"\\/");
    return path.substr(0, slash + 1) + L"Ampero.sim";
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

State ReadState(const std::wstring& path)
{
    State state;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return state;
    char line[512];
    while (std::fgets(line, sizeof(line), file))
    {
        const std::string text = line;
        const size_t equals = text.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = Trim(text.substr(0, equals));
        const std::string value = Trim(text.substr(equals + 1));
        if (key == "mode")
            state.mode = value;
        else if (key == "full_answer")
            state.fullAnswer = std::atoi(value.c_str());
        else if (key == "fault")
            state.fault = value;
        else if (key == "resets")
            state.resets = std::atoi(value.c_str());
    }
    std::fclose(file);
    return state;
}

void WriteState(const std::wstring& path, const State& state)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return;
    std::fprintf(file, "mode=%s\nfull_answer=%d\nfault=%s\nresets=%d\n", state.mode.c_str(), state.fullAnswer,
                 state.fault.c_str(), state.resets);
    std::fclose(file);
}

void Log(const std::string& line)
{
    const std::wstring path = Environment(L"AMPERO_SIM_LOG");
    if (path.empty())
        return;
    HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%02X", value);
    return text;
}

// Everything the program relies on about the call shape; empty when it holds.
std::string ShapeViolation(int tag, const unsigned char* in, int inLen, unsigned char* out, int outLen)
{
    if ((tag & 0xFF) != 'E')
        return "tag " + Hex(static_cast<unsigned>(tag)) + " is not 'E'";
    if (!in || inLen != 1)
        return "input must be one byte, got " + std::to_string(inLen);
    const bool query = in[0] == 0x90;
    if (query && (!out || outLen != 1))
        return "the mode query needs one output byte, got " + std::to_string(outLen);
    if (!query && (out || outLen != 0))
        return "command " + Hex(in[0]) + " takes no output, got " + std::to_string(outLen);
    return {};
}

int Evaluate(int tag, const unsigned char* in, int inLen, unsigned char* out, int outLen)
{
    const std::string violation = ShapeViolation(tag, in, inLen, out, outLen);
    if (!violation.empty())
    {
        Log("violation: " + violation);
        return -1;
    }
    const unsigned command = in[0];
    const std::wstring path = StatePath();
    State state = ReadState(path);
    std::string line = "call command=" + Hex(command) + " fault=" + state.fault;
    const bool change = command == 0x91 || command == 0x92;
    if (state.fault == "noanswer" || state.fault == "fail" || (state.fault == "refuse" && change))
    {
        const int result = state.fault == "noanswer" ? 0 : 5;
        Log(line + " result=" + std::to_string(result));
        return result;
    }
    switch (command)
    {
    case 0x90:
        *out = static_cast<unsigned char>(state.mode == "smart" ? 0 : state.fullAnswer);
        line += " answer=" + std::to_string(*out);
        break;
    case 0x91: state.mode = "full"; break;
    case 0x92: state.mode = "smart"; break;
    case 0x93: ++state.resets; break;
    default:
        Log(line + " unknown command result=2");
        return 2;
    }
    if (command != 0x90)
        WriteState(path, state);
    Log(line + " mode=" + state.mode + " result=0");
    return 0;
}
} // namespace

#ifndef AMPERO_STANDIN_NO_EXPORT
extern "C" __declspec(dllexport) int __cdecl AmperoEvaluate(int tag, const unsigned char* in, int inLen,
                                                            unsigned char* out, int outLen)
{
    return Evaluate(tag, in, inLen, out, outLen);
}
#else
// Present but not exported: the library loads, and the entry is not found.
extern "C" int __cdecl AmperoEvaluateHidden(int tag, const unsigned char* in, int inLen, unsigned char* out,
                                             int outLen)
{
    return Evaluate(tag, in, inLen, out, outLen);
}
#endif
