#pragma once
// How the command-line tools print texts: UTF-8 lines on stdout, texts in
// double quotes with \n \r \t \" \\ escapes, so a script reads one record per
// line whatever a caption or message holds.

#include <windows.h>

#include <cstdio>
#include <string>

namespace nuv
{
inline std::string ToUtf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

inline std::wstring QuotePrintText(const std::wstring& text)
{
    std::wstring out = L"\"";
    for (const wchar_t c : text)
    {
        switch (c)
        {
        case L'\n': out += L"\\n"; break;
        case L'\r': out += L"\\r"; break;
        case L'\t': out += L"\\t"; break;
        case L'"': out += L"\\\""; break;
        case L'\\': out += L"\\\\"; break;
        default: out += c;
        }
    }
    return out + L"\"";
}

// One line on stdout, flushed: the tools' callers read them while the tool runs.
inline void PrintLine(const std::wstring& line)
{
    const std::string bytes = ToUtf8(line) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}
} // namespace nuv
