#pragma once
// What kernelback's commands share: its output lines and the dialog command.

#include <windows.h>

#include <string>
#include <vector>

#include "NuvAudioSystem.h"

// One UTF-8 line with an LF end, flushed at once: the end-to-end scripts read
// the output while the tool runs.
void Print(const std::string& line);
// A device id as text: the path of a VT_BSTR, else "-".
std::string TextOf(const VARIANT& value);
// "current <path|->": the back end's CurrentDevice property, whatever its result.
void PrintCurrent(INuvAudioSystem& system);

// A whole decimal number from 0 to INT_MAX.
bool ParseNumber(const std::wstring& text, int& value);

// One --do of the dialog command.
struct DialogAction
{
    enum class Kind
    {
        Select, // select:N, list item N
        Test,
        Use,
        Cancel,
        Close, // the close box
        Enter,
        Wait,  // wait:MS
        Shot,  // shot:FILE.png, the dialog from the screen
    };
    Kind kind = Kind::Test;
    int number = 0; // the item of select, the milliseconds of wait
    std::wstring file;
};
bool ParseDialogAction(const std::wstring& text, DialogAction& action);

struct DialogOptions
{
    std::wstring skin; // the archive whose global strings give the texts
    std::wstring ini;  // the preferences file
    std::vector<DialogAction> actions;
};
// Runs the device selection dialog over the back end; the exit status.
int RunDialog(INuvAudioSystem& system, const DialogOptions& options);
