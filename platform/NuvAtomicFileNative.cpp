// The atomic file calls for the native sanitizer and fuzzing build, over
// stdio and rename(2). Paths are the Windows ones the tests write: backslashes
// become slashes, and only ASCII names are supported.

#include "NuvAtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace nuv
{
namespace
{
// Atomic because a test may swap a hook while another thread is inside a file call. Each call
// loads its hook once and works with that copy.
std::atomic<AtomicWriteFaultHook> g_faultHook{nullptr};
std::atomic<ReadFaultHook> g_readFaultHook{nullptr};

// Returns false so that callers can report and leave in one statement. A code of 0 becomes EIO, so
// a failure never reports success in *error.
bool Fail(DWORD* error, int code)
{
    if (error)
        *error = static_cast<DWORD>(code ? code : EIO);
    return false;
}

// Turns L"a\\b.txt" into "a/b.txt". An embedded null is refused because c_str() would end the name
// there, and an empty path is refused too. After false, out may hold the part converted so far.
bool NativePath(const std::wstring& path, std::string& out)
{
    out.clear();
    for (wchar_t c : path)
    {
        if (c == 0 || static_cast<uint32_t>(c) > 0x7F)
            return false;
        out.push_back(c == L'\\' ? '/' : static_cast<char>(c));
    }
    return !out.empty();
}
} // namespace

void SetAtomicWriteFaultHookForTesting(AtomicWriteFaultHook hook)
{
    g_faultHook.store(hook);
}

void SetReadFaultHookForTesting(ReadFaultHook hook)
{
    g_readFaultHook.store(hook);
}

bool WriteFileAtomically(const std::wstring& path, const void* data, size_t size, DWORD* error)
{
    std::string target;
    if (!NativePath(path, target))
        return Fail(error, EINVAL);
    // Beside the target, since rename cannot move a file across file systems. The process id keeps
    // two processes apart: for process 42, "out/a" is written as "out/a.tmp42".
    const std::string temp = target + ".tmp" + std::to_string(::getpid());
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file)
        return Fail(error, errno);
    const AtomicWriteFaultHook hook = g_faultHook.load();
    bool ok = !(hook && hook(AtomicWriteStep::Write)) && std::fwrite(data, 1, size, file) == size &&
              std::fflush(file) == 0;
    // fclose stands first so that a failed write still closes the stream. Its own result counts as
    // well, because buffered data can fail as late as here.
    ok = std::fclose(file) == 0 && ok && !(hook && hook(AtomicWriteStep::Close));
    if (!ok || (hook && hook(AtomicWriteStep::Move)) || std::rename(temp.c_str(), target.c_str()) != 0)
    {
        // Saved before remove, which can overwrite errno.
        const int code = errno;
        std::remove(temp.c_str());
        return Fail(error, code);
    }
    return true;
}

bool WriteFileAtomically(const std::wstring& path, const std::string& bytes, DWORD* error)
{
    return WriteFileAtomically(path, bytes.data(), bytes.size(), error);
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes, DWORD* error)
{
    // Cleared before the first check, so the caller finds no old content after a failure.
    bytes.clear();
    std::string native;
    if (!NativePath(path, native))
        return Fail(error, EINVAL);
    if (const ReadFaultHook hook = g_readFaultHook.load())
    {
        if (const DWORD code = hook(path))
            return Fail(error, static_cast<int>(code));
    }
    std::FILE* file = std::fopen(native.c_str(), "rb");
    if (!file)
        return Fail(error, errno);
    char block[65536];
    size_t got;
    // A 70,000-byte file arrives as 65,536 and then 4,464 bytes. Zero means the end or an error
    // alike, so ferror has to decide, and before fclose ends the stream.
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.append(block, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        bytes.clear();
        return Fail(error, EIO);
    }
    return true;
}
} // namespace nuv
