#pragma once
// The audio scene of a test process over the APO back end, in its
// redirected HKLM.
//
// The rig's prefix lists the pinned endpoints A, B and C. A test fixture
// derived from ApoSceneTest finds in its scratch HKLM, besides them, the
// not-present endpoint D, and the standard scene written on A, B and C.
// D must exist before Wine first reads its device tree, so every Core Audio
// call of this test program goes through a fixture derived from ApoSceneTest
// (or calls PrepareApoTestScene first).
//
// Values a test writes with the fixture's setters are put back at its end,
// so the tests also pass when run in one process by hand.

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "NuvApoScene.h"
#include "NuvEndpointInfo.h"
#include "NuvScopedWin.h"

constexpr const wchar_t* kSceneGuidD = L"{DDDDDDDD-0000-0000-0000-000000000004}";
constexpr const wchar_t* kDazediApoText = L"{176F4E15-8F7C-4833-ADED-81FAE8CCD186}";

// The value names the tests seed, as the installers write them.
constexpr const wchar_t* kValueLfx = L"{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},1";
constexpr const wchar_t* kValueGfx = L"{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},2";
constexpr const wchar_t* kValuePluginName = L"{D04E05A6-594B-4fb6-A80D-01AF5EED7D1D},9";
constexpr const wchar_t* kValueApoFlag = L"{59CB4A93-050A-4246-925E-AFD78F2D081A},0";
// Qyntra's APO CLSIDs in the tests' vendor tree.
constexpr const wchar_t* kLfxVendor = L"{0E1E2E3E-4E5E-6E7E-8E9E-AEBECEDEEEF1}";
constexpr const wchar_t* kGfxVendor = L"{0E1E2E3E-4E5E-6E7E-8E9E-AEBECEDEEEF2}";

// Seeds D, lets Wine write its device tree, writes the standard scene; once
// per process. False when any step failed.
bool PrepareApoTestScene();

class ApoSceneTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Registry values below HKEY_LOCAL_MACHINE, undone at the end of the test.
    void SetString(const std::wstring& path, const std::wstring& name, const std::wstring& text,
                   DWORD type = REG_SZ);
    void SetDword(const std::wstring& path, const std::wstring& name, DWORD value);
    // Raw bytes of any type: texts without terminator, values of a wrong type.
    void SetRaw(const std::wstring& path, const std::wstring& name, DWORD type, const void* data, DWORD size);
    void DeleteValue(const std::wstring& path, const std::wstring& name);
    // A key (and its parents) created for the test, deleted at its end.
    void CreateKey(const std::wstring& path);
    // Makes the APO on endpoint guid run hosted in Qyntra's APO of the family
    // (lfx or GFX): the vendor CLSID, the endpoint's effect, the plug-in name
    // in its Properties and the plug-in key "...\<name>\plugins\Nuv".
    void HostOn(const wchar_t* guid, bool lfx, const std::wstring& pluginName);

    static std::wstring Properties(const wchar_t* guid) { return NuvSceneKeyPath(guid, NuvSceneKey::Properties); }
    static std::wstring FxProperties(const wchar_t* guid) { return NuvSceneKeyPath(guid, NuvSceneKey::FxProperties); }

    // The enumeration's records by endpoint GUID text; fails the test on an
    // error or a GUID listed twice.
    std::map<std::wstring, NuvEndpointInfo> Enumerate(bool includeAllStates, const NuvGuidText& filter = {});
    // Just the GUID texts, for comparing sets: the collection's order differs
    // between a fresh and a seeded tree.
    std::vector<std::wstring> Listed(bool includeAllStates, const NuvGuidText& filter = {});

private:
    struct Undo
    {
        std::wstring path;
        std::wstring name;  // empty with a key: delete the key tree
        bool isKey = false;
        std::optional<std::vector<BYTE>> data;
        DWORD type = 0;
    };
    void Remember(const std::wstring& path, const std::wstring& name);

    std::optional<nuv::ScopedCom> m_com;
    std::vector<Undo> m_undo;
};
