#pragma once
// The log of the rig's panels (testpanel, shellrig): one UTF-8 line per
// event, appended and flushed at once, since the scripts read it while the
// panel runs. An empty path logs nothing.

#include <cstdio>
#include <string>

#include "NuvPrintText.h"

class PanelLogFile
{
public:
    explicit PanelLogFile(const std::wstring& path) : m_file(path.empty() ? nullptr : ::_wfopen(path.c_str(), L"ab")) {}
    ~PanelLogFile()
    {
        if (m_file)
            std::fclose(m_file);
    }
    PanelLogFile(const PanelLogFile&) = delete;
    PanelLogFile& operator=(const PanelLogFile&) = delete;

    void Write(const std::wstring& line)
    {
        if (!m_file)
            return;
        const std::string bytes = nuv::ToUtf8(line) + "\n";
        std::fwrite(bytes.data(), 1, bytes.size(), m_file);
        std::fflush(m_file);
    }

private:
    FILE* m_file;
};
