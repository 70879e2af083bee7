/*
 * Ties the release of Windows resources to C++ scopes. ScopedHandleT holds one handle and asks its
 * traits which values count as empty and how to close the rest, so a new kind of handle needs only
 * a new traits struct. Resources whose release needs more than the handle, such as a window's DC,
 * a paint session or a selected object, have classes of their own, as do locks and COM. Locals go
 * in reverse order of declaration, so what depends on another owner must be declared after it.
 */
#pragma once
// Scoped owners for every Windows handle the programs hold. Product code never
// calls CloseHandle, RegCloseKey, DeleteObject and friends itself.

#include <windows.h>
#include <objbase.h>

#include <utility>

namespace nuv
{
// A move-only owner of one handle value; Traits gives the invalid value and
// the release call.
template <typename Traits>
class ScopedHandleT
{
public:
    using Handle = typename Traits::Handle;

    ScopedHandleT() = default;
    explicit ScopedHandleT(Handle handle) : m_handle(handle) {}
    ~ScopedHandleT() { Reset(); }
    ScopedHandleT(const ScopedHandleT&) = delete;
    ScopedHandleT& operator=(const ScopedHandleT&) = delete;
    // Release empties the source, so only one of the two owners closes the handle.
    ScopedHandleT(ScopedHandleT&& other) noexcept : m_handle(other.Release()) {}
    ScopedHandleT& operator=(ScopedHandleT&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    Handle Get() const { return m_handle; }
    bool IsValid() const { return Traits::IsValid(m_handle); }
    explicit operator bool() const { return IsValid(); }
    // Gives the handle up without closing it; from here on the caller must close it.
    Handle Release() { return std::exchange(m_handle, Traits::Invalid()); }
    // Closes the held handle and takes over the new one. Do not pass the handle already held: it
    // would be closed and then kept as if still open.
    void Reset(Handle handle = Traits::Invalid())
    {
        if (Traits::IsValid(m_handle))
            Traits::Close(m_handle);
        m_handle = handle;
    }
    // For APIs that return a handle through an out-parameter.
    Handle* Receive()
    {
        // The API overwrites the value through the pointer, so a handle still held would leak. The
        // old one is therefore gone even when the API call then fails.
        Reset();
        return &m_handle;
    }

private:
    Handle m_handle = Traits::Invalid();
};

struct KernelHandleTraits // CreateEvent, CreateMutex, OpenProcess, CreateThread...
{
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    // Both failure values count as empty, since some calls that create handles report failure with
    // null and others with INVALID_HANDLE_VALUE.
    static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { ::CloseHandle(h); }
};
struct FileHandleTraits // CreateFile, CreateToolhelp32Snapshot: INVALID_HANDLE_VALUE on failure
{
    using Handle = HANDLE;
    // An empty owner holds the same value a failed CreateFile returns, so code that compares Get()
    // with INVALID_HANDLE_VALUE also works for an owner never filled.
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { ::CloseHandle(h); }
};
// Search handles from FindFirstFile must be closed with FindClose, not CloseHandle, hence traits
// apart from those for files.
struct FindFileTraits
{
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle h) { return h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { ::FindClose(h); }
};
struct RegKeyTraits
{
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::RegCloseKey(h); }
};
// FreeLibrary gives back one reference. A module from GetModuleHandle carries none of its own and
// must not be owned here.
struct ModuleTraits // LoadLibrary
{
    using Handle = HMODULE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::FreeLibrary(h); }
};
// For DCs the program created. One from GetDC must go back through ReleaseDC, which is what
// ScopedWindowDc does.
struct MemoryDcTraits // CreateCompatibleDC
{
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::DeleteDC(h); }
};
// An object must not be deleted while it is selected into a DC. Declare the ScopedSelect after the
// object's owner, so that the old object is selected back first.
template <typename T>
struct GdiObjectTraits // HBITMAP, HFONT, HBRUSH, HPEN, HRGN
{
    using Handle = T;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::DeleteObject(h); }
};
// Only for icons the program created or copied; shared ones, as LoadIcon returns, must not be
// destroyed.
struct IconTraits
{
    using Handle = HICON;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::DestroyIcon(h); }
};
// A menu attached to a window is destroyed with that window, so Release it from its owner once
// SetMenu has taken it.
struct MenuTraits
{
    using Handle = HMENU;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::DestroyMenu(h); }
};
// The handle is the view's base address. A view keeps its mapping alive, so the mapping's own
// handle may be closed earlier.
struct MappedViewTraits // MapViewOfFile
{
    using Handle = void*;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::UnmapViewOfFile(h); }
};
struct LocalMemoryTraits // LocalAlloc, FormatMessage, ConvertStringSecurityDescriptor...
{
    using Handle = HLOCAL;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::LocalFree(h); }
};

using ScopedHandle = ScopedHandleT<KernelHandleTraits>;
using ScopedFile = ScopedHandleT<FileHandleTraits>;
using ScopedFindFile = ScopedHandleT<FindFileTraits>;
using ScopedRegKey = ScopedHandleT<RegKeyTraits>;
using ScopedModule = ScopedHandleT<ModuleTraits>;
using ScopedMemoryDc = ScopedHandleT<MemoryDcTraits>;
using ScopedBitmap = ScopedHandleT<GdiObjectTraits<HBITMAP>>;
using ScopedFont = ScopedHandleT<GdiObjectTraits<HFONT>>;
using ScopedBrush = ScopedHandleT<GdiObjectTraits<HBRUSH>>;
using ScopedPen = ScopedHandleT<GdiObjectTraits<HPEN>>;
using ScopedRegion = ScopedHandleT<GdiObjectTraits<HRGN>>;
using ScopedIcon = ScopedHandleT<IconTraits>;
using ScopedMenu = ScopedHandleT<MenuTraits>;
using ScopedMappedView = ScopedHandleT<MappedViewTraits>;
using ScopedLocalMemory = ScopedHandleT<LocalMemoryTraits>;

// A window's device context from GetDC, given back with ReleaseDC.
class ScopedWindowDc
{
public:
    // A null window gives the DC of the whole screen. ReleaseDC must run on the thread that called
    // GetDC, so keep this object on one thread.
    explicit ScopedWindowDc(HWND window) : m_window(window), m_dc(::GetDC(window)) {}
    ~ScopedWindowDc()
    {
        if (m_dc)
            ::ReleaseDC(m_window, m_dc);
    }
    ScopedWindowDc(const ScopedWindowDc&) = delete;
    ScopedWindowDc& operator=(const ScopedWindowDc&) = delete;
    HDC Get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
};

// BeginPaint/EndPaint.
class ScopedPaint
{
public:
    // For use while handling WM_PAINT: BeginPaint marks the window's update region as painted, and
    // without that Windows would go on sending WM_PAINT.
    explicit ScopedPaint(HWND window) : m_window(window) { m_dc = ::BeginPaint(window, &m_paint); }
    ~ScopedPaint() { ::EndPaint(m_window, &m_paint); }
    ScopedPaint(const ScopedPaint&) = delete;
    ScopedPaint& operator=(const ScopedPaint&) = delete;
    HDC Get() const { return m_dc; }
    const PAINTSTRUCT& Info() const { return m_paint; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint{};
    HDC m_dc = nullptr;
};

// Selects a GDI object into a DC and selects the previous one back.
class ScopedSelect
{
public:
    ScopedSelect(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(::SelectObject(dc, object)) {}
    ~ScopedSelect()
    {
        // Null and HGDI_ERROR mean that the selection failed, so there is nothing to put back.
        if (m_previous && m_previous != HGDI_ERROR)
            ::SelectObject(m_dc, m_previous);
    }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

// A lock the holding thread may enter again; it is free for others once Leave has been called as
// often as Enter. Not copyable, because Windows does not allow a critical section to be copied or
// moved.
class CriticalSection
{
public:
    CriticalSection() { ::InitializeCriticalSection(&m_section); }
    ~CriticalSection() { ::DeleteCriticalSection(&m_section); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void Enter() { ::EnterCriticalSection(&m_section); }
    void Leave() { ::LeaveCriticalSection(&m_section); }
    // True when entered (the caller then leaves it); false when another
    // thread holds it.
    bool TryEnter() { return ::TryEnterCriticalSection(&m_section) != FALSE; }

private:
    CRITICAL_SECTION m_section;
};

// Holds the section until the end of the scope, early returns and exceptions included. It keeps a
// reference, so the section must outlive it.
class ScopedLock
{
public:
    explicit ScopedLock(CriticalSection& section) : m_section(section) { m_section.Enter(); }
    ~ScopedLock() { m_section.Leave(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& m_section;
};

// A slim reader/writer lock: many holders share it, or one holds it alone.
// Not re-entrant in either mode.
class SrwLock
{
public:
    SrwLock() = default;
    SrwLock(const SrwLock&) = delete;
    SrwLock& operator=(const SrwLock&) = delete;
    void EnterShared() { ::AcquireSRWLockShared(&m_lock); }
    void LeaveShared() { ::ReleaseSRWLockShared(&m_lock); }
    void EnterExclusive() { ::AcquireSRWLockExclusive(&m_lock); }
    void LeaveExclusive() { ::ReleaseSRWLockExclusive(&m_lock); }

private:
    // The static initializer is all the setup an SRW lock needs, and Windows has no call to delete
    // one, hence no destructor.
    SRWLOCK m_lock = SRWLOCK_INIT;
};

// Shares the lock with other readers for the scope. A thread holding one must not ask for a
// ScopedExclusiveLock on the same lock: it would wait for itself, as a shared hold cannot be
// upgraded.
class ScopedSharedLock
{
public:
    explicit ScopedSharedLock(SrwLock& lock) : m_lock(lock) { m_lock.EnterShared(); }
    ~ScopedSharedLock() { m_lock.LeaveShared(); }
    ScopedSharedLock(const ScopedSharedLock&) = delete;
    ScopedSharedLock& operator=(const ScopedSharedLock&) = delete;

private:
    SrwLock& m_lock;
};

// Waits until readers and writers are gone, then keeps both out until the scope ends.
class ScopedExclusiveLock
{
public:
    explicit ScopedExclusiveLock(SrwLock& lock) : m_lock(lock) { m_lock.EnterExclusive(); }
    ~ScopedExclusiveLock() { m_lock.LeaveExclusive(); }
    ScopedExclusiveLock(const ScopedExclusiveLock&) = delete;
    ScopedExclusiveLock& operator=(const ScopedExclusiveLock&) = delete;

private:
    SrwLock& m_lock;
};

// COM for the current thread; CoUninitialize only when the start succeeded.
class ScopedCom
{
public:
    // Declare it before the COM pointers of the scope, so they are released while COM is still up,
    // and let it go on the thread that made it.
    explicit ScopedCom(DWORD model = COINIT_APARTMENTTHREADED) : m_result(::CoInitializeEx(nullptr, model)) {}
    ~ScopedCom()
    {
        // S_FALSE, COM already running in the same model, is a success too and needs its own
        // CoUninitialize. RPC_E_CHANGED_MODE is a failure: the thread's COM belongs to someone
        // else and is left alone.
        if (SUCCEEDED(m_result))
            ::CoUninitialize();
    }
    ScopedCom(const ScopedCom&) = delete;
    ScopedCom& operator=(const ScopedCom&) = delete;
    HRESULT Result() const { return m_result; }

private:
    HRESULT m_result;
};
} // namespace nuv
