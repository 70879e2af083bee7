#pragma once
// GDI+ for the life of a scope. The control panel starts it once before its
// entry (version 1) and shuts it down after COM; tools and tests start their
// own.

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cwchar>
#include <vector>

namespace nuv
{
class ScopedGdiplus
{
public:
    ScopedGdiplus()
    {
        const Gdiplus::GdiplusStartupInput input; // version 1
        if (Gdiplus::GdiplusStartup(&m_token, &input, nullptr) != Gdiplus::Ok)
            m_token = 0;
    }
    ~ScopedGdiplus()
    {
        if (m_token)
            Gdiplus::GdiplusShutdown(m_token);
    }
    ScopedGdiplus(const ScopedGdiplus&) = delete;
    ScopedGdiplus& operator=(const ScopedGdiplus&) = delete;
    bool IsStarted() const { return m_token != 0; }

private:
    ULONG_PTR m_token = 0;
};

// GDI+'s encoder for a MIME type such as "image/png".
inline bool FindGdiplusEncoder(const wchar_t* mimeType, CLSID& clsid)
{
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return false;
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i)
    {
        if (std::wcscmp(codecs[i].MimeType, mimeType) == 0)
        {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}
} // namespace nuv
