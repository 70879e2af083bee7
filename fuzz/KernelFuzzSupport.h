#pragma once
// A driver for the kernel fuzz targets: it keeps every request image it is
// sent and answers each from the fuzz input (accepted or refused, and the
// bytes it returns), so the back end's parsing of driver answers is fuzzed
// too.

#include <algorithm>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "KsDeviceIo.h"
#include "NuvKernelGuids.h"

namespace fuzz
{
inline uint32_t Read32(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

struct KernelRequest
{
    DWORD code = 0;
    std::vector<uint8_t> in;
    DWORD outSize = 0;
    std::vector<uint8_t> sentOut; // the output buffer as the caller handed it over
    std::vector<uint8_t> answer;  // the bytes the driver wrote, when it accepted
};

class FuzzKsDriver final : public IKsDeviceIo
{
public:
    explicit FuzzKsDriver(Input& input) : m_input(input) { SetKsDeviceIoForTesting(this); }
    ~FuzzKsDriver() override { SetKsDeviceIoForTesting(nullptr); }
    FuzzKsDriver(const FuzzKsDriver&) = delete;
    FuzzKsDriver& operator=(const FuzzKsDriver&) = delete;

    bool EnumerateRenderInterfaces(bool, std::vector<KsInterfaceInfo>&) override { return false; }
    HANDLE Open(const std::wstring&) override { return INVALID_HANDLE_VALUE; }
    void Close(HANDLE) override {}
    bool Control(HANDLE, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                 DWORD* returned) override
    {
        KernelRequest request;
        request.code = code;
        request.in.assign(static_cast<const uint8_t*>(in), static_cast<const uint8_t*>(in) + inSize);
        request.outSize = outSize;
        request.sentOut.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + outSize);
        // Refused when the input says so; else the answer is a 4-byte value,
        // or for larger buffers as many input bytes as the input grants.
        const uint8_t verdict = m_input.Byte();
        if (verdict & 1)
        {
            requests.push_back(std::move(request));
            return false;
        }
        DWORD filled = 0;
        if (outSize <= 4)
        {
            const uint32_t value = m_input.Word();
            std::memcpy(out, &value, outSize);
            filled = outSize;
        }
        else
        {
            const DWORD wanted = std::min<DWORD>(outSize, m_input.Word() % (outSize + 1));
            auto* bytes = static_cast<uint8_t*>(out);
            for (; filled < wanted && !m_input.Empty(); ++filled)
                bytes[filled] = m_input.Byte();
        }
        if (returned)
            *returned = (verdict & 2) ? outSize : filled;
        request.answer.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + filled);
        requests.push_back(std::move(request));
        return true;
    }

    std::vector<KernelRequest> requests;

private:
    Input& m_input;
};

} // namespace fuzz
