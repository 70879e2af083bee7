#pragma once
// GDI+ for the life of a scope. The control panel starts it once before its
// entry (version 1) and shuts it down after COM; tools and tests start their
// own.

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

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
} // namespace nuv
