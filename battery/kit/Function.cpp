/*
 * Gives the battery dialogs their shared helpers: fonts built for each object, and static
 * functions for tracing, placement beside the taskbar and PNG pictures. The constructor reads the
 * screen's DPI and turns font sizes in tenths of a point into three owned fonts. Trace builds one
 * line and passes it to the debugger, then to a sink held in file-level variables that
 * SetTraceSink replaces without a lock. Failed system calls lead to fallback values, such as an
 * empty bitmap or 96 DPI.
 */
#include "Function.h"

#include <shellapi.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>
#include <wrl/client.h>

#include "KitFramework.h"

namespace
{
// Constant initialisation lets a global object's constructor trace before this file's dynamic
// initialisers run; it then finds a null sink.
constinit Function::TraceSink g_traceSink = nullptr;
constinit void* g_traceContext = nullptr;

// The trace buffer of the battery utility, in wide characters.
constexpr size_t kTraceBuffer = 65536;

LOGFONTW PointFont(int tenths, int verticalDpi, LONG weight)
{
    // The braces zero the remaining fields; a width of 0 lets GDI choose one that suits the
    // height.
    LOGFONTW font{};
    font.lfHeight = nuv::kit::PointFontLogicalHeight(tenths, verticalDpi);
    font.lfWeight = weight;
    wcscpy_s(font.lfFaceName, L"Calibri");
    return font;
}

} // namespace

namespace nuv::kit
{
// On failure both outputs are left untouched, so a caller needs defaults of its own.
bool GetWindowsVersion(unsigned* major, unsigned* minor)
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExW(&version))
        return false;
#pragma GCC diagnostic pop
    *major = version.dwMajorVersion;
    *minor = version.dwMinorVersion;
    return true;
}

bool RunningOnWindowsXp()
{
    unsigned major = 0;
    unsigned minor = 0;
    return GetWindowsVersion(&major, &minor) && IsWindowsXpVersion(major, minor);
}

std::wstring FormatTraceLine(const wchar_t* scope, const wchar_t* format, va_list arguments)
{
    std::wstring text(kTraceBuffer, L'\0');
    // The CRT's own formatter: %s is a wide string there, as in every
    // Windows trace.
    int length = _vsnwprintf(text.data(), kTraceBuffer - 1, format ? format : L"", arguments);
    // A negative length means that the text did not fit or could not be formatted. The string
    // starts zero-filled, so the end is found at the first zero, or at the 65535-character limit
    // when the buffer is full.
    if (length < 0)
        length = static_cast<int>(wcsnlen(text.data(), kTraceBuffer - 1));
    text.resize(static_cast<size_t>(length));
    std::wstring line = scope ? scope : L"";
    line += L": ";
    line += text;
    // The scope is added on top of the text: a 3-character scope, the 2-character separator and a
    // full text of 65535 make 65540, so the last 5 characters are cut.
    if (line.size() > kTraceBuffer - 1)
        line.resize(kTraceBuffer - 1);
    return line;
}
} // namespace nuv::kit

Function::Function()
{
    CreatePointFonts();
}

void Function::Trace(bool enabled, const wchar_t* scope, const wchar_t* format, ...)
{
    // Leaving here skips the formatting, so a disabled trace costs almost nothing.
    if (!enabled)
        return;
    va_list arguments;
    va_start(arguments, format);
    const std::wstring line = nuv::kit::FormatTraceLine(scope, format, arguments);
    va_end(arguments);
    ::OutputDebugStringW(line.c_str());
    // The pointer belongs to the local string, so a sink that keeps the line must copy it before
    // returning.
    if (g_traceSink)
        g_traceSink(g_traceContext, line.c_str());
}

void Function::SetTraceSink(TraceSink sink, void* context)
{
    g_traceSink = sink;
    g_traceContext = context;
}

nuv::kit::TaskbarInfo Function::GetTaskbarInfo()
{
    APPBARDATA data{};
    data.cbSize = sizeof(data);
    const UINT state = static_cast<UINT>(::SHAppBarMessage(ABM_GETSTATE, &data));
    ::SHAppBarMessage(ABM_GETTASKBARPOS, &data);
    // The edges are passed as left, right, top, bottom, which is not the order of RECT's own
    // fields.
    return {(state & ABS_AUTOHIDE) != 0, data.uEdge, data.rc.left, data.rc.right, data.rc.top, data.rc.bottom};
}

POINT Function::PlaceBesideTaskbar(int width, int height, bool centred)
{
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    // Both stay 0 when the display mode cannot be read, and the placement is then computed for a 0
    // x 0 screen.
    int screenWidth = 0;
    int screenHeight = 0;
    if (::EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode))
    {
        screenWidth = static_cast<int>(mode.dmPelsWidth);
        screenHeight = static_cast<int>(mode.dmPelsHeight);
    }
    const nuv::kit::KitPoint origin =
        nuv::kit::PlaceWindowBesideTaskbar(screenWidth, screenHeight, GetTaskbarInfo(), width, height, centred);
    return {origin.x, origin.y};
}

nuv::kit::KitBitmap Function::LoadPngResource(UINT id)
{
    HMODULE module = AfxGetResourceHandle();
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    if (!resource)
        return {};
    // The resource bytes belong to the module and need no freeing, but a stream cannot own them,
    // hence the copy below.
    const DWORD size = ::SizeofResource(module, resource);
    HGLOBAL loaded = ::LoadResource(module, resource);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes || size == 0)
        return {};
    // Movable, as CreateStreamOnHGlobal requires; the stream frees it on its
    // last release, which GDI+ may hold as long as the bitmap lives.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return {};
    void* target = ::GlobalLock(block);
    if (!target)
    {
        ::GlobalFree(block);
        return {};
    }
    memcpy(target, bytes, size);
    ::GlobalUnlock(block);
    Microsoft::WRL::ComPtr<IStream> stream;
    // TRUE hands the block to the stream only on success, so the failure path still has to free
    // it.
    if (FAILED(::CreateStreamOnHGlobal(block, TRUE, &stream)))
    {
        ::GlobalFree(block);
        return {};
    }
    return nuv::kit::KitBitmap(Gdiplus::Bitmap::FromStream(stream.Get()));
}

void Function::CreatePointFonts()
{
    // 96 DPI, at which a logical inch is 96 pixels, stands when no screen device context is
    // available.
    int horizontalDpi = 96;
    int verticalDpi = 96;
    {
        CWindowDC screen(nullptr);
        if (screen.Get())
        {
            horizontalDpi = ::GetDeviceCaps(screen.Get(), LOGPIXELSX);
            verticalDpi = ::GetDeviceCaps(screen.Get(), LOGPIXELSY);
        }
    }
    // The horizontal DPI helps to choose the point sizes, while the vertical DPI turns them into
    // font heights.
    const nuv::kit::PointFontTenths tenths = nuv::kit::BatteryFontTenths(horizontalDpi, nuv::kit::RunningOnWindowsXp());
    m_firstFont = nuv::kit::KitFont(PointFont(tenths.first, verticalDpi, FW_BOLD));
    m_secondFont = nuv::kit::KitFont(PointFont(tenths.second, verticalDpi, FW_BOLD));
    m_thirdFont = nuv::kit::KitFont(PointFont(tenths.third, verticalDpi, FW_NORMAL));
}
