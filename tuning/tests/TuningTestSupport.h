/*
 * Points the preset loader and tuning table at state a test controls, then turns what they return
 * into lines that can be compared. The loader seams are given free functions, which cannot see the
 * fixture object, so the folder and model prefix live in function-local statics that a test
 * changes through the returned references. TuningTest fills those statics before it installs the
 * seams, and clears the registry tree both before and after the test body. In between, a test
 * writes values, copies fixtures and reads results back through Preset and Names.
 */
#pragma once
// Shared by the factory-preset and tuning-table tests: registry values under
// the process's scratch HKLM (TuningTestEnvironment.cpp), fixture copies in a
// scratch folder that stands for the program's folder, and the shell values
// and seams put back after every test.

#include <windows.h>

#include <filesystem>
#include <string>

#include "NuvFactoryPresets.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "NuvShellValues.h"
#include "NuvTuningTable.h"
#include "PresetTestSupport.h"

namespace tuningtest
{
using nuv::testing::ScratchFolder;

// The first three keys lie below kApoRoot, so deleting that root clears them all; registry key
// names ignore case, so the capitals in kDeviceKey make no difference.
inline const std::wstring kStatusKey = L"Software\\Nuv Labs\\APO\\Nuv Aurel Sound";
inline const std::wstring kEditionKey = L"Software\\Nuv Labs\\APO\\Nuv Aurel Voice";
inline const std::wstring kDeviceKey = L"SOFTWARE\\Nuv Labs\\APO\\Devices";
inline const std::wstring kApoRoot = L"Software\\Nuv Labs\\APO";

// RegSetKeyValueW creates a missing key itself, so tests need not create one first. The size is in
// bytes.
inline bool SetValue(const std::wstring& key, const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    return ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), type, data, size) == ERROR_SUCCESS;
}

inline bool SetText(const std::wstring& key, const std::wstring& name, const std::wstring& text, DWORD type = REG_SZ)
{
    // The stored size includes the terminator: "abc" gives (3 + 1) * 2 = 8 bytes.
    return SetValue(key, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

inline bool SetDword(const std::wstring& key, const std::wstring& name, DWORD value)
{
    return SetValue(key, name, REG_DWORD, &value, sizeof value);
}

// "<missing>" when the value is absent or no string.
inline std::wstring ReadText(const std::wstring& key, const std::wstring& name)
{
    wchar_t text[1024] = {};
    DWORD size = sizeof text;
    // Without RRF_NOEXPAND a REG_EXPAND_SZ value is accepted too and comes back expanded. Text
    // that does not fit the buffer with its terminator fails and reads as "<missing>".
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
        return L"<missing>";
    return text;
}

// -1 when the value is absent or no DWORD.
inline long long ReadDword(const std::wstring& key, const std::wstring& name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return -1;
    // The wider return type keeps 0xFFFFFFFF, read as 4294967295, apart from -1.
    return value;
}

inline bool KeyExists(const std::wstring& key)
{
    nuv::ScopedRegKey opened;
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, opened.Receive()) == ERROR_SUCCESS;
}

// RegDeleteKeyW refuses a key that still has subkeys, so the tree goes first. Results are ignored
// because the key may not exist.
inline void DeleteKey(const std::wstring& key)
{
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
}

// The folder the factory-preset loader takes for the program's.
inline std::wstring& ProgramFolder()
{
    static std::wstring folder;
    return folder;
}

inline bool TestProgramFolder(std::wstring& folder)
{
    folder = ProgramFolder();
    // An empty folder is reported as failure, though the output has already been overwritten.
    return !folder.empty();
}

// The model prefix the loader is told; empty means the model is not known.
inline std::wstring& ModelPrefix()
{
    static std::wstring prefix;
    return prefix;
}

inline bool TestModelIdentifier(std::wstring& prefix)
{
    prefix = ModelPrefix();
    return !prefix.empty();
}

// The source path is relative, so the working directory must contain testing\data\tuning. A failed
// copy throws.
inline void CopyFixture(const std::wstring& name, const std::wstring& folder, const std::wstring& as = {})
{
    std::filesystem::copy_file(L"testing\\data\\tuning\\" + name,
                               std::filesystem::path(folder) / (as.empty() ? name : as),
                               std::filesystem::copy_options::overwrite_existing);
}

inline Lines Preset(const NuvXMLPresetFile& store, const std::string& name)
{
    NuvUTSControlSettings values;
    if (!store.GetPreset(name, values))
        return {"<missing>"};
    return DescribeBatch(values);
}

inline Lines Preset(const NuvTuningTable& table, const std::string& name)
{
    NuvUTSControlSettings values;
    if (!table.GetPreset(name, values))
        return {"<missing>"};
    return DescribeBatch(values);
}

inline Lines Names(const NuvXMLPresetFile& store)
{
    NuvStringList names;
    store.GetPresetNames(names);
    return Lines(names.begin(), names.end());
}

inline Lines Names(const NuvTuningTable& table)
{
    NuvStringList names;
    table.GetPresetNames(names);
    return Lines(names.begin(), names.end());
}

// A scratch program folder and clean shell values, registry keys and seams.
class TuningTest : public ::testing::Test
{
protected:
    TuningTest() : m_folder(L"tuning-" + UniqueName())
    {
        ResetShellValues();
        DeleteKey(kApoRoot);
        ProgramFolder() = m_folder.Path();
        ModelPrefix().clear();
        SetProgramFolderSourceForTesting(&TestProgramFolder);
        SetModelIdentifierForTesting(&TestModelIdentifier);
    }
    ~TuningTest() override
    {
        SetProgramFolderSourceForTesting(nullptr);
        SetModelIdentifierForTesting(nullptr);
        // The constructor does not set this seam; a test may install its own lister, which must
        // not outlive it.
        SetTuningEndpointListerForTesting(nullptr);
        DeleteKey(kApoRoot);
        ResetShellValues();
    }

    static std::wstring UniqueName()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? info->name() : "test";
        for (char& c : name)
        {
            // Parameterized test names contain a slash, which would split the folder path:
            // "Loads/0" becomes "Loads-0".
            if (c == '/')
                c = '-';
        }
        return Utf8ToWide(name);
    }

    // Supplies the model through the registry and leaves ModelPrefix() untouched.
    void SetModel(const std::wstring& model)
    {
        EditionRegistryKey = kEditionKey;
        SetText(kEditionKey, L"VENDOR_MODEL", model);
    }

    std::string PathOf(const std::wstring& name) const { return WideToUtf8(m_folder.File(name)); }

    ScratchFolder m_folder;
};
} // namespace tuningtest
