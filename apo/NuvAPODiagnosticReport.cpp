/*
 * Answers the diagnostic switch on the command line by writing a text report of the installed APO
 * to a file or a console. RunDiagnosticSwitch parses the line, one overload then picks the sink,
 * and another lays out the text, so both targets get the same report. The layout uses a bare "\n",
 * which both sinks turn into CR LF before they write. On the console path the order matters: the
 * console is attached first, the sink then opens it, and the sink's handle is closed before the
 * console is let go.
 */
#include "NuvAPODiagnosticReport.h"

#include <windows.h>

#include <cstdio>

#include "NuvScopedWin.h"
#include "NuvUTSControl.h"

namespace
{
std::wstring TrimBlanks(const std::wstring& text)
{
    // Blanks here are spaces alone; a tab stays. Text of nothing but spaces gives an empty string.
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// One pair of enclosing double quotes goes, as the shell's PathUnquoteSpaces
// takes them off.
std::wstring Unquote(const std::wstring& text)
{
    // The length check keeps a lone quote as it is, since that one character is both front and
    // back.
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"')
        return text.substr(1, text.size() - 2);
    return text;
}

std::wstring FileName(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Expects bare "\n" line ends: "a\nb" becomes "a\r\nb", while a text that already had "\r\n" would
// come out with two "\r".
std::wstring WithCrLf(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size() + 8);
    for (wchar_t c : text)
    {
        if (c == L'\n')
            out += L'\r';
        out += c;
    }
    return out;
}

// The report file: UTF-8, CR LF, written as it is produced.
class FileReportSink : public INuvReportSink
{
public:
    bool Open(const std::wstring& path)
    {
        // CREATE_ALWAYS empties a file left from an earlier run, and others may read the file
        // while the report is being written.
        m_file.Reset(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        return m_file.IsValid();
    }
    void Write(const std::wstring& text) override
    {
        const std::string bytes = WideToUtf8(WithCrLf(text));
        DWORD written = 0;
        (void)::WriteFile(m_file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }

private:
    nuv::ScopedFile m_file;
};

// The console's own wide output: the C runtime's text streams would squeeze
// the text through the ANSI code page and drop what does not fit.
class ConsoleReportSink : public INuvReportSink
{
public:
    // CONOUT$ names the console the process has at this moment, even when standard output is
    // redirected, so the console must be attached before the sink is made.
    ConsoleReportSink()
        : m_console(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    void Write(const std::wstring& text) override
    {
        const std::wstring out = WithCrLf(text);
        DWORD written = 0;
        (void)::WriteConsoleW(m_console.Get(), out.c_str(), static_cast<DWORD>(out.size()), &written, nullptr);
    }

private:
    nuv::ScopedFile m_console;
};

// Opens the console's input by name, so a redirected stdin doesn't end the wait early. Without a
// console input it returns at once.
void WaitForEnter()
{
    nuv::ScopedFile input(::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    if (!input)
        return;
    wchar_t line[21] = {};
    DWORD read = 0;
    (void)::ReadConsoleW(input.Get(), line, 20, &read, nullptr);
}
} // namespace

bool ParseDiagnosticSwitch(const std::wstring& commandLine, std::wstring& reportFile)
{
    reportFile.clear();
    if (commandLine.find(L"/d") == std::wstring::npos)
        return false;
    // The search above found a "/", so rfind can't fail here. For "NuvPanel.exe /d=C:\out.txt"
    // this leaves "d=C:\out.txt".
    const std::wstring last = commandLine.substr(commandLine.rfind(L'/') + 1);
    if (TrimBlanks(last) == L"d")
        return true;
    if (last.compare(0, 2, L"d=") != 0)
        return false;
    // A bare "/d=" leaves reportFile empty, which selects the console just as "/d" does.
    reportFile = Unquote(TrimBlanks(last.substr(2)));
    return true;
}

void WriteAPODiagnosticReport(NuvAPOInstallInfo& info, INuvReportSink& sink)
{
    const std::wstring rule(53, L'-');
    sink.Write(L"\n" + rule + L"\nNuv APO Diagnostic Report\n" + rule + L"\n");

    // Must come before the getters below, which read the lists it fills. The heading is already
    // out by then.
    info.Discover();
    sink.Write(std::wstring(L"APO Status: ") + (info.AnyEndpointHasApo() ? L"INSTALLED" : L"_NOT_ INSTALLED") +
               L"\n\n");
    if (!info.GetBinaries().empty())
    {
        // The heading names the version of the oldest library, while the lines below it show each
        // library's own.
        std::wstring version;
        info.GetVersionText(version);
        sink.Write(L"APO Binaries Discovered (" + version + L"):\n");
        for (const NuvAPOBinaryRecord& binary : info.GetBinaries())
            sink.Write(L"    " + FileName(binary.path) + L" " + binary.versionText + L"\n");
    }

    sink.Write(L"\nEndpoint(s) Found: " + std::to_wstring(info.GetEndpoints().size()) + L"\n");
    for (const NuvAPOEndpointRecord& endpoint : info.GetEndpoints())
    {
        sink.Write(L"\n  " + endpoint.deviceId + L" " + (endpoint.apoFlag ? L"*" : L"") + L"\n");
        sink.Write(L"      Name:         " + endpoint.name + L"\n");
        sink.Write(std::wstring(L"      Nuv APO:      ") + (endpoint.apoFlag ? L"YES" : L"NO") + L"\n");
        // Joined with ", " before each name but the first; an endpoint without technologies gets
        // an empty field.
        std::wstring technologies;
        for (const std::wstring& technology : endpoint.technologies)
            technologies += (technologies.empty() ? L"" : L", ") + technology;
        sink.Write(L"      Allowed Tech: " + technologies + L"\n");
    }
}

void AttachReportConsole()
{
    nuv::ScopedFile output(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    if (output && ::GetConsoleScreenBufferInfo(output.Get(), &buffer))
    {
        // Keeps the width and changes just the height, so that a long report can be scrolled back.
        COORD size = buffer.dwSize;
        size.Y = 1000;
        (void)::SetConsoleScreenBufferSize(output.Get(), size);
    }
    // A GUI program starts without standard streams: whatever else prints
    // (the C runtime's diagnostics) reaches the same console.
    FILE* stream = nullptr;
    // _wfreopen_s returns 0 on success, so a stream is made unbuffered only once it is on the
    // console. Unbuffered output shows at once and leaves nothing to flush after the console is
    // freed.
    if (!_wfreopen_s(&stream, L"CONOUT$", L"w", stdout))
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!_wfreopen_s(&stream, L"CONOUT$", L"w", stderr))
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    if (!_wfreopen_s(&stream, L"CONIN$", L"r", stdin))
        std::setvbuf(stdin, nullptr, _IONBF, 0);
}

void WriteAPODiagnosticReport(const std::wstring& file)
{
    NuvAPOInstallInfo info;
    WriteAPODiagnosticReport(file, info);
}

void WriteAPODiagnosticReport(const std::wstring& file, NuvAPOInstallInfo& info)
{
    // A file that can't be opened ends the run here, without discovery and without turning to the
    // console.
    if (!file.empty())
    {
        FileReportSink sink;
        if (sink.Open(file))
            WriteAPODiagnosticReport(info, sink);
        return;
    }

    // From a command prompt the report goes into that window and the prompt
    // comes back at once; from the desktop a console of its own waits.
    const bool parentConsole = ::AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
    if (!parentConsole && !::AllocConsole())
        return;
    // Comes before the sink, which then writes into the buffer already enlarged here.
    AttachReportConsole();
    {
        ConsoleReportSink sink;
        WriteAPODiagnosticReport(info, sink);
        sink.Write(L"\n\nPress the RETURN/ENTER key: ");
    }
    // A console of our own closes when it is freed, so the wait keeps the report readable. With
    // the parent's console the prompt line is printed too, but nothing waits for the key.
    if (!parentConsole)
        WaitForEnter();
    ::FreeConsole();
}

bool RunDiagnosticSwitch(const wchar_t* commandLine)
{
    std::wstring file;
    // The null test comes first because a std::wstring can't be built from a null pointer. True
    // means that the switch was recognised, even if no report could be written.
    if (!commandLine || !ParseDiagnosticSwitch(commandLine, file))
        return false;
    WriteAPODiagnosticReport(file);
    return true;
}
