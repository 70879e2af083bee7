#pragma once
// The device selection dialog of the kernel back end: offered once at
// start-up, it lists the back end's named devices, lets the user try one with
// a short test sound through the driver and make it current, or keep the one
// that was current. Whether it is offered again is "ShowDevSelect" in the
// preferences. It sees the back end only as INuvAudioSystem.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "NuvAudioSystem.h"

class NuvDeviceSelectDlg
{
public:
    // The test sound resource may hold at most this many bytes (half a second
    // of mono 16-bit samples at 44.1 kHz).
    static constexpr size_t kMaxTestSoundBytes = 44100;

    // Lists the back end's devices that have a name. The template and the test
    // sound come from module; null is the program's own.
    explicit NuvDeviceSelectDlg(INuvAudioSystem* audioSystem, HMODULE module = nullptr);
    virtual ~NuvDeviceSelectDlg() = default;
    NuvDeviceSelectDlg(const NuvDeviceSelectDlg&) = delete;
    NuvDeviceSelectDlg& operator=(const NuvDeviceSelectDlg&) = delete;

    // IDOK (1) or IDCANCEL (2); 2 when the dialog was not shown.
    virtual INT_PTR Run(HWND parent, int resourceId);
    // True when the list's selected device became the back end's current one.
    virtual bool OnUse(int* index);
    virtual bool OnTest();
    virtual bool LoadTestSound();
    // True when the sound was prepared and written to the device.
    virtual bool PlayTestSound(uint32_t waveOutDevice);
    virtual void OnSelectionChanged() {}
    virtual void OnInitDialog();

    void RestoreDevice();
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The dialog while it shows (from OnInitDialog on), else null or stale.
    HWND GetWindow() const { return m_window; }
    const std::vector<NuvAudioDeviceEntry>& GetDeviceList() const { return m_devices; }
    const std::vector<uint8_t>& GetTestSound() const { return m_testSound; }
    int GetSelectedIndex() const { return m_selectedIndex; }
    int GetInitialIndex() const { return m_initialIndex; }

private:
    INuvAudioSystem* m_audioSystem;
    HMODULE m_module;
    HWND m_window = nullptr;
    HWND m_listBox = nullptr;
    std::vector<NuvAudioDeviceEntry> m_devices;
    int m_selectedIndex = -1;
    int m_initialIndex = -1;
    std::vector<uint8_t> m_testSound;
};
