/*
 * Gives tests a scripted device to talk to and a way to spell out the exact bytes they expect it
 * to receive. A test loads a scene or adds a device, opens it by index, runs the code under test
 * and then compares the logged requests, often with an image built here. Fixtures that derive from
 * the base close their handles first and call its TearDown last, since that is where faults are
 * compared.
 */
#pragma once
// A simulated driver (and its DirectSound pairs) routed in for each test;
// every test ends with no fault.

#include <gtest/gtest.h>

#include <objbase.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScopedKsDeviceIo.h"
#include "SimKsDriver.h"

class SimDriverTest : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(m_driver.Faults(), std::vector<std::string>()); }

    // The scene must load; tests write small ones inline.
    void Load(const std::string& scene)
    {
        std::string error;
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(m_driver.LoadScene(scene, error)) << error;
    }

    HANDLE OpenDevice(size_t index) { return m_driver.Open(m_driver.Device(index).path); }

    // Declared first, so it is built before the two scopes that refer to it and destroyed after
    // them.
    SimKsDriver m_driver;
    ScopedKsDeviceIo m_io{m_driver};
    ScopedDirectSoundList m_dsound{m_driver};
};

inline GUID GuidFrom(const wchar_t* text)
{
    GUID guid{};
    EXPECT_EQ(::IIDFromString(text, &guid), S_OK) << "bad GUID text in a test";
    return guid;
}

// Request images built from GUID texts and offsets.
class Image
{
public:
    // Bytes that no setter touches stay zero. Setters do not check offsets, so the size must cover
    // every write.
    explicit Image(size_t size) : m_bytes(size, 0) {}
    Image& Guid(size_t at, const wchar_t* text)
    {
        const GUID guid = GuidFrom(text);
        std::memcpy(m_bytes.data() + at, &guid, 16);
        return *this;
    }
    Image& U32(size_t at, uint32_t value)
    {
        std::memcpy(m_bytes.data() + at, &value, 4);
        return *this;
    }
    Image& U16(size_t at, uint16_t value)
    {
        std::memcpy(m_bytes.data() + at, &value, 2);
        return *this;
    }
    Image& Byte(size_t at, uint8_t value)
    {
        m_bytes[at] = value;
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    const uint8_t* Data() const { return m_bytes.data(); }
    DWORD Size() const { return static_cast<DWORD>(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};

inline constexpr const wchar_t* kZyrahdSetText = L"{3627B5B0-07F9-4F34-9A0D-8F2057AC5FFD}";
inline constexpr const wchar_t* kGlobalSetText = L"{03CEE026-E4B7-4BDF-8F62-93A0E6E32E40}";
inline constexpr const wchar_t* kAudioSetText = L"{45FFAAA0-6E1B-11D0-BCF2-444553540000}";
inline constexpr const wchar_t* kSoundTypeText = L"{63BC331B-0DC7-441F-8590-2EA9319629B3}";
inline constexpr const wchar_t* kVoiceTypeText = L"{2B363ABE-5059-45FE-B2C2-F49BC6E5E5FE}";
