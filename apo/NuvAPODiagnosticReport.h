#pragma once
// The diagnostic report of "NuvPanel.exe /d" (on a console) or "/d=FILE".
//
// Support asks users for it, so it must come out whatever the machine: no
// error is shown, and a file or console that cannot be had gives no report.
// The file is UTF-8 with CR LF line ends (an all-ASCII report is exactly what
// the earlier releases wrote in the ANSI code page); the console gets wide
// text, so endpoint names in any script survive.

#include <string>

#include "NuvAPOInstallInfo.h"

// Where the report's text goes; "\n" ends a line.
class INuvReportSink
{
public:
    virtual ~INuvReportSink() = default;
    virtual void Write(const std::wstring& text) = 0;
};

// True when commandLine is the diagnostic switch: it contains "/d" and its
// last switch (the text after its last "/") is "d" alone or "d=" and a file.
// reportFile is the file, trimmed of blanks and unquoted; empty for the
// console.
bool ParseDiagnosticSwitch(const std::wstring& commandLine, std::wstring& reportFile);

// Runs info.Discover() and writes the report into sink.
void WriteAPODiagnosticReport(NuvAPOInstallInfo& info, INuvReportSink& sink);
// The report of info into the file, or on the console when file is empty.
void WriteAPODiagnosticReport(const std::wstring& file, NuvAPOInstallInfo& info);
// The same of this machine.
void WriteAPODiagnosticReport(const std::wstring& file);
// With the report writer's console attached or opened: a screen buffer of
// 1000 lines, and the standard streams on the console.
void AttachReportConsole();

// The panel's entry: writes the report when commandLine is the diagnostic
// switch and returns true (the panel then ends with 0).
bool RunDiagnosticSwitch(const wchar_t* commandLine);
