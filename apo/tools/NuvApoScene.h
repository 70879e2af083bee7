#pragma once
// The standard audio scene of the Wine test rig: three render endpoints over
// ALSA null devices with pinned GUIDs, and what is seeded on each.
//
// One table, written both into the rig prefix's real HKEY_LOCAL_MACHINE (by
// apofixture.exe) and into a test process's redirected one, so the two never
// drift apart. The GUIDs are pinned by scripts/wine-audio-fixture.sh in
// winealsa.drv's per-device keys before Wine first sees the devices.

#include <windows.h>

#include <string>

struct NuvSceneEndpoint
{
    const wchar_t* letter;  // how tests and the fixture script name it
    const wchar_t* pcm;     // the ALSA PCM it plays to
    const wchar_t* guid;    // its pinned endpoint GUID text
};

// A: "nulltwo", B: "nullthree", C: "default".
extern const NuvSceneEndpoint kNuvSceneEndpoints[3];
constexpr const wchar_t* kNuvSceneGuidA = L"{AAAAAAAA-0000-0000-0000-000000000001}";
constexpr const wchar_t* kNuvSceneGuidB = L"{BBBBBBBB-0000-0000-0000-000000000002}";
constexpr const wchar_t* kNuvSceneGuidC = L"{CCCCCCCC-0000-0000-0000-000000000003}";
// The device id Wine gives a render endpoint of that GUID.
std::wstring NuvSceneDeviceId(const wchar_t* guid);

enum class NuvSceneKey
{
    Properties,
    FxProperties,
};

// One registry value of an endpoint's MMDevices key.
struct NuvSceneValue
{
    const wchar_t* guid;
    NuvSceneKey key;
    const wchar_t* name;
    DWORD type;          // REG_SZ or REG_DWORD
    const wchar_t* text; // REG_SZ
    DWORD number;        // REG_DWORD
};

extern const NuvSceneValue kNuvStandardScene[];
extern const size_t kNuvStandardSceneSize;

// The endpoint's "...\MMDevices\Audio\Render\<guid>\<key>" path.
std::wstring NuvSceneKeyPath(const wchar_t* guid, NuvSceneKey key);
// Writes value into HKEY_LOCAL_MACHINE (the redirected one, in a test),
// creating its key. Returns the Win32 result.
LSTATUS NuvWriteSceneValue(const NuvSceneValue& value);
// Writes the whole standard scene; stops at the first failure.
LSTATUS NuvWriteStandardScene();
