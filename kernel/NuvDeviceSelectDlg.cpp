/*
 * Runs a modal device chooser on top of INuvAudioSystem. The constructor takes a snapshot of the
 * named devices, Run decides whether to show the dialog, and DialogProc passes its messages to the
 * object, whose address arrives with WM_INITDIALOG and is then kept in the window's user data.
 * List items carry indexes into the snapshot. Testing a device already makes it current, so
 * closing without OK goes through RestoreDevice to put the earlier one back.
 */
#include "NuvDeviceSelectDlg.h"

#include <cstring>
#include <string>

#include "NuvAurelPreferences.h"
#include "NuvDeviceSelectIds.h"
#include "NuvStringHandler.h"
#include "NuvWavePlayback.h"

namespace
{
const wchar_t* Text(const wchar_t* key)
{
    return NuvStringHandler::Instance().GetString(key);
}
} // namespace

NuvDeviceSelectDlg::NuvDeviceSelectDlg(INuvAudioSystem* audioSystem, HMODULE module)
    : m_audioSystem(audioSystem), m_module(module ? module : ::GetModuleHandleW(nullptr))
{
    // Without a back end the list stays empty, and Run then returns IDCANCEL without showing
    // anything.
    if (!m_audioSystem)
        return;
    std::vector<NuvAudioDeviceEntry> listed;
    m_audioSystem->GetDevices(listed, false);
    for (NuvAudioDeviceEntry& entry : listed)
    {
        // Dropping nameless entries shifts the indexes: of A, an unnamed one and B, B is 1 here
        // but 2 in the back end's list.
        if (!entry.m_name.empty())
            m_devices.push_back(std::move(entry));
    }
}

INT_PTR NuvDeviceSelectDlg::Run(HWND parent, int resourceId)
{
    // Unconfigured preferences (a tool, a test) read as the default and keep
    // nothing.
    NuvUserPreferences* preferences = NuvAurelPreferences::Instance().GetUserPreferences();
    int show = 1;
    if (preferences)
        preferences->GetInt(kPrefShowDevSelect, show, 1);
    // Asked before show is looked at, so the back end gets this call even when the dialog is
    // switched off.
    const bool testFailed = m_audioSystem && m_audioSystem->TakeDeviceTestFailed(false);
    // With fewer than two devices there is nothing to choose. This return leaves the preference as
    // it was.
    if (show == 0 || testFailed || m_devices.size() < 2)
        return IDCANCEL;

    // The call blocks until EndDialog, so this object outlives the window that holds its address.
    const INT_PTR result = ::DialogBoxParamW(m_module, MAKEINTRESOURCEW(resourceId), parent, &DialogProc,
                                             reinterpret_cast<LPARAM>(this));
    // A dialog that could not be made (no template, no memory) is no choice of
    // the user's: it stays offered.
    if (result == -1)
        return IDCANCEL;
    // Only a dialog closed with OK switches off later offers; a cancelled one is offered again.
    if (result != IDCANCEL && preferences)
        preferences->SetInt(kPrefShowDevSelect, 0);
    return result;
}

INT_PTR CALLBACK NuvDeviceSelectDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
    {
        auto* self = reinterpret_cast<NuvDeviceSelectDlg*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        // Stored before OnInitDialog, which finds every control through m_window.
        self->m_window = window;
        self->OnInitDialog();
        return 0;
    }
    auto* self = reinterpret_cast<NuvDeviceSelectDlg*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages such as WM_SETFONT come before WM_INITDIALOG, while the user data is still zero.
    if (!self)
        return 0;
    switch (message)
    {
    case WM_COMMAND:
        switch (LOWORD(wParam))
        {
        case IDOK:
            self->OnUse(nullptr);
            ::PostMessageW(window, WM_CLOSE, 1, 0);
            break;
        case IDCANCEL:
            ::PostMessageW(window, WM_CLOSE, 0, 0);
            break;
        case IDC_NUV_DEVSEL_TEST:
            // The dialog stays open, and the tested device stays current until another is used or
            // the dialog is cancelled.
            self->OnTest();
            break;
        case IDC_NUV_DEVSEL_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE)
                self->OnSelectionChanged();
            break;
        }
        return 0;
    case WM_CLOSE:
        // wParam tells the two ways out apart: the OK button posts 1 to keep the device, while
        // Cancel posts 0 and the system's own close also carries 0.
        if (wParam == 0)
        {
            self->RestoreDevice();
            ::EndDialog(window, IDCANCEL);
        }
        else
        {
            ::EndDialog(window, IDOK);
        }
        // Handled: the dialog manager's own close would send IDCANCEL as well.
        return TRUE;
    }
    return 0;
}

void NuvDeviceSelectDlg::OnInitDialog()
{
    m_listBox = ::GetDlgItem(m_window, IDC_NUV_DEVSEL_LIST);
    const std::wstring caption = std::wstring(Text(L"Application Title")) + L" " + Text(L"DevSel Title");
    ::SetWindowTextW(m_window, caption.c_str());

    NuvVariant current;
    if (m_audioSystem)
        m_audioSystem->GetProperty(NuvAudioProperty::CurrentDevice, current.v);
    for (size_t i = 0; i < m_devices.size(); ++i)
    {
        // The position returned need not equal i, for instance in a sorted list box, so the device
        // index is stored as item data.
        const LRESULT item =
            ::SendMessageW(m_listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_devices[i].m_name.c_str()));
        if (item < 0)
            continue;
        ::SendMessageW(m_listBox, LB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(i));
        // Unlike the back ends' selection rule, a VT_UI4 is no index here.
        if (NuvDeviceIdsEqual(m_devices[i].m_id, current.v))
        {
            ::SendMessageW(m_listBox, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
            // Equal indexes mean there is nothing to undo. If no listed device is current, both
            // stay -1 and RestoreDevice does nothing.
            m_selectedIndex = m_initialIndex = static_cast<int>(i);
        }
    }

    ::SetDlgItemTextW(m_window, IDC_NUV_DEVSEL_TEST, Text(L"DevSel Test Button"));
    ::SetDlgItemTextW(m_window, -1, Text(L"DevSel Instructions"));
    ::SetDlgItemTextW(m_window, IDOK, Text(L"DevSel Use Button"));

    // With no sound loaded the button is disabled, so it cannot start a test on an empty buffer.
    if (!LoadTestSound())
        ::EnableWindow(::GetDlgItem(m_window, IDC_NUV_DEVSEL_TEST), FALSE);

    RECT client{};
    ::GetClientRect(m_window, &client);
    // Centred on the primary screen by the client area's size: 400 pixels wide on a 1920-pixel
    // screen gives x = 760.
    const int x = (::GetSystemMetrics(SM_CXSCREEN) - (client.right - client.left)) / 2;
    const int y = (::GetSystemMetrics(SM_CYSCREEN) - (client.bottom - client.top)) / 2;
    ::SetWindowPos(m_window, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
}

bool NuvDeviceSelectDlg::OnUse(int* index)
{
    if (!m_listBox || !m_audioSystem)
        return false;
    const LRESULT item = ::SendMessageW(m_listBox, LB_GETCURSEL, 0, 0);
    if (item == LB_ERR)
        return false;
    const LRESULT data = ::SendMessageW(m_listBox, LB_GETITEMDATA, static_cast<WPARAM>(item), 0);
    // The item data is checked against the snapshot before it is used as an index.
    if (data == LB_ERR || data < 0 || static_cast<size_t>(data) >= m_devices.size())
        return false;
    const int chosen = static_cast<int>(data);
    if (!m_audioSystem->SetProperty(NuvAudioProperty::CurrentDevice, m_devices[chosen].m_id))
        return false;
    // Moved only after the back end accepted the device, since RestoreDevice compares this index
    // with the initial one.
    m_selectedIndex = chosen;
    if (index)
        *index = chosen;
    return true;
}

bool NuvDeviceSelectDlg::OnTest()
{
    // The device is switched first, because the sound is played through the driver's waveOut
    // device, whose id is asked for afterwards.
    if (!OnUse(nullptr))
        return false;
    const uint32_t device = m_audioSystem->GetWaveOutDeviceId();
    // Ids with the top bit set are refused. That includes 0xFFFFFFFF, which waveOut would take as
    // WAVE_MAPPER and play on a device of its own choosing.
    if (static_cast<int32_t>(device) < 0)
        return false;
    return PlayTestSound(device);
}

bool NuvDeviceSelectDlg::LoadTestSound()
{
    // Cleared first, so a failed reload leaves no earlier sound behind.
    m_testSound.clear();
    HRSRC found = ::FindResourceW(m_module, MAKEINTRESOURCEW(IDR_NUV_TEST_SOUND), L"SND");
    if (!found)
        return false;
    const DWORD size = ::SizeofResource(m_module, found);
    if (size == 0 || size > kMaxTestSoundBytes)
        return false;
    HGLOBAL loaded = ::LoadResource(m_module, found);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes)
        return false;
    m_testSound.resize(size);
    std::memcpy(m_testSound.data(), bytes, size);
    return true;
}

bool NuvDeviceSelectDlg::PlayTestSound(uint32_t waveOutDevice)
{
    // The resource bytes are played as they are, so they must be bare samples in this format. One
    // 16-bit channel makes 2 bytes a frame, and 44100 frames make 88200 bytes a second.
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 88200;
    return NuvPlayWaveBuffer(waveOutDevice, format, m_testSound.data(), static_cast<DWORD>(m_testSound.size())) ==
           NuvWavePlayResult::Played;
}

void NuvDeviceSelectDlg::RestoreDevice()
{
    // If device 0 was current and device 2 was tested, the indexes are 0 and 2 and device 0 is set
    // again. If the back end refuses, the selected index stays 2.
    if (!m_audioSystem || m_initialIndex < 0 || static_cast<size_t>(m_initialIndex) >= m_devices.size() ||
        m_initialIndex == m_selectedIndex)
        return;
    if (m_audioSystem->SetProperty(NuvAudioProperty::CurrentDevice, m_devices[m_initialIndex].m_id))
        m_selectedIndex = m_initialIndex;
}
