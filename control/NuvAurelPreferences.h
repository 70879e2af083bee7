#pragma once
// The per-user folder under local application data and the preferences INI
// file in it (section "GENERAL"): window position, the chosen device, whether
// the device selection dialog is offered, the standby state and the preset
// chosen per speaker and content pair. The same folder holds the user's preset
// files. GUI thread only; no lock.

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

// Keys of section "GENERAL" with fixed names; the panels build the preset
// selection keys ("SEL_MUSIC_INT", "SEL_3D_HP", ...) themselves.
inline constexpr const wchar_t* kPrefAppWindowX = L"AppWindow_X";
inline constexpr const wchar_t* kPrefAppWindowY = L"AppWindow_Y";
inline constexpr const wchar_t* kPrefDefaultDevice = L"Default_Device";
inline constexpr const wchar_t* kPrefShowDevSelect = L"ShowDevSelect";
inline constexpr const wchar_t* kPrefStandbyEnableState = L"STANDBY_ENABLE_STATE";
inline constexpr const wchar_t* kPrefStandbyShowState = L"STANDBY_SHOW_STATE";
// The endpoint "STANDBY_ENABLE_STATE" was kept for, and the endpoints a hold
// left at 0 with the enable each gets back: the panel's processing switch
// keeps them (NuvProcessingSwitch), texts of its own format.
inline constexpr const wchar_t* kPrefStandbyEnableEndpoint = L"STANDBY_ENABLE_ENDPOINT";
inline constexpr const wchar_t* kPrefStandbyHeldEndpoints = L"STANDBY_HELD_ENDPOINTS";

// What the application shell configures per edition; the INI file's name
// depends on the back end.
struct NuvPreferenceEdition
{
    const wchar_t* edition;
    const wchar_t* subFolder;
    const wchar_t* apoIniFile;
    const wchar_t* kernelIniFile;
};
inline constexpr NuvPreferenceEdition kNuvPreferenceEditions[] = {
    {L"Aurel Sound", L"\\Nuv Labs\\Nuv Aurel Sound", L"Nuv Aurel Sound APO.ini", L"Nuv Aurel Sound.ini"},
    {L"Aurel Voice", L"\\Nuv Labs\\Nuv Aurel Voice", L"Nuv Aurel Voice APO.ini", L"Nuv Aurel Voice.ini"},
    {L"Aurel Voice Pro", L"\\Nuv Labs\\Nuv Aurel Voice Pro", L"Nuv Aurel Voice Pro APO.ini",
     L"Nuv Aurel Voice Pro.ini"},
    {L"Zyra HD", L"\\Nuv Labs\\Nuv Zyra HD", L"Nuv Zyra HD APO.ini", L"Nuv Zyra HD.ini"},
};

// The INI accessor. Reads fall back to their defaults when the file or key is
// missing; write failures are not reported. Without a file path (no per-user
// folder could be found) reads give their defaults and writes do nothing, so
// nothing ever lands in the Windows folder's own win.ini.
class NuvUserPreferences
{
public:
    NuvUserPreferences() = default;
    virtual ~NuvUserPreferences() = default;

    void Configure(const std::wstring& filePath, const std::wstring& section, HINSTANCE instance);
    // Read-only over a copy of the file taken once (its bytes, as a profile
    // file holds them: ANSI, or UTF-16 or UTF-8 after a byte-order mark):
    // reads follow the profile rules over that copy, writes go nowhere and
    // no file path is given out.
    void ConfigureCopy(const std::string& fileBytes, const std::wstring& section, HINSTANCE instance);

    // By the Windows profile-integer rules; always true.
    bool GetInt(const wchar_t* key, int& value, int defaultValue) const;
    void SetInt(const wchar_t* key, int value);
    // "Default_Device" as text, at most 1024 characters, empty by default; always true.
    bool GetDefaultDevice(std::wstring& device) const;
    void SetDefaultDevice(const std::wstring& device);
    // Any key as text. False, with an empty text, when the key is missing or
    // its text is longer than maxChars (a cut text would read as another).
    bool GetText(const wchar_t* key, std::wstring& text, DWORD maxChars) const;
    void SetText(const wchar_t* key, const std::wstring& text);

    const std::wstring& GetFilePath() const { return m_filePath; }
    HINSTANCE GetInstance() const { return m_instance; }

private:
    // The copy's text of a key, when it has the key.
    const std::wstring* CopiedText(const wchar_t* key) const;

    std::wstring m_filePath;
    std::wstring m_section;
    HINSTANCE m_instance = nullptr;
    bool m_copy = false;
    // The section's keys upper-cased, as profile keys are matched.
    std::map<std::wstring, std::wstring> m_copied;
};

class NuvAurelPreferences
{
public:
    // Fills the user's local application-data folder (created when missing);
    // false when it cannot be determined.
    using LocalAppDataLookup = std::function<bool(std::wstring& folder)>;

    NuvAurelPreferences() = default;
    virtual ~NuvAurelPreferences() = default;
    NuvAurelPreferences(const NuvAurelPreferences&) = delete;
    NuvAurelPreferences& operator=(const NuvAurelPreferences&) = delete;

    // The one object of the process.
    static NuvAurelPreferences& Instance();
    // Back to unconfigured with the real lookup, so tests do not share state.
    static void ResetForTesting();

    // Local application data followed by the sub-folder, the whole path created.
    // False, with an empty folder, when local application data cannot be found;
    // then the next call asks again.
    bool GetFolder(std::wstring& folder);
    // The local application data the per-user folder lies in; false when it
    // cannot be found. Read-only, it is never made either.
    bool GetLocalAppData(std::wstring& folder) const;
    // Points the user preferences at "<folder>\<iniFileName>", section "GENERAL".
    void Configure(const std::wstring& iniFileName, const std::wstring& subFolder, HINSTANCE instance);
    // Null until Configure ran; present from then on.
    NuvUserPreferences* GetUserPreferences() { return m_userPreferences.get(); }

    // For a start that runs elevated over the user's profile: the folder is
    // never made, and Configure reads the INI file once (through
    // nuv::ReadWholeFile, whatever posture it has) into a read-only copy.
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // Tests point the per-user folder at a scratch folder of their own, or make
    // the lookup fail; null restores the shell's lookup.
    void SetLocalAppDataLookup(LocalAppDataLookup lookup);

private:
    std::unique_ptr<NuvUserPreferences> m_userPreferences;
    std::wstring m_folder;
    std::wstring m_subFolder;
    LocalAppDataLookup m_lookup;
    bool m_readOnly = false;
};
