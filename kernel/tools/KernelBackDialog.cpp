// kernelback dialog: the device selection dialog over the back end, shown
// for a person or played by a list of actions.
#include "KernelBack.h"

#include <cstdio>
#include <optional>

#include "NuvAurelPreferences.h"
#include "NuvDeviceSelectDlg.h"
#include "NuvDeviceSelectIds.h"
#include "NuvGdiplus.h"
#include "NuvModalDialogDriver.h"
#include "NuvScreenShot.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "NuvUTSControl.h"

using nuv::testing::ModalDialogDriver;

namespace
{
// The section the preferences keep their keys in.
constexpr wchar_t kPreferencesSection[] = L"GENERAL";
// Before a shot: ticks the dialog has to show at all, and ticks it then
// shows before it is taken, so its painting has reached the screen.
constexpr int kShowTicks = 100;
constexpr int kSettleTicks = 5;

// Prints what the user sees first, once the dialog has filled itself in.
class ReportingDeviceSelectDlg final : public NuvDeviceSelectDlg
{
public:
    using NuvDeviceSelectDlg::NuvDeviceSelectDlg;

    void OnInitDialog() override
    {
        NuvDeviceSelectDlg::OnInitDialog();
        const HWND dialog = GetWindow();
        const std::vector<std::wstring> items = ModalDialogDriver::ListItems(dialog, IDC_NUV_DEVSEL_LIST);
        for (size_t i = 0; i < items.size(); ++i)
            Print("item " + std::to_string(i) + " \"" + WideToUtf8(items[i]) + "\"");
        const LRESULT selected = ::SendDlgItemMessageW(dialog, IDC_NUV_DEVSEL_LIST, LB_GETCURSEL, 0, 0);
        Print("selected " + (selected == LB_ERR ? std::string("-") : std::to_string(selected)));
        const bool test = ::IsWindowEnabled(::GetDlgItem(dialog, IDC_NUV_DEVSEL_TEST)) != FALSE;
        Print(std::string("test ") + (test ? "enabled" : "disabled"));
        m_shown = true;
    }
    bool Shown() const { return m_shown; }

private:
    bool m_shown = false;
};

// Plays the actions through the dialog driver, one after the other: each
// action's steps are queued only when the one before has been reported, so a
// wait or a shot can take as many ticks as it needs.
class DialogScript
{
public:
    DialogScript(ModalDialogDriver& driver, const std::vector<DialogAction>& actions, INuvAudioSystem& system)
        : m_driver(driver), m_actions(actions), m_system(system)
    {
    }

    void Start() { QueueNext(); }

    // After the dialog ended: the report an ending action still owes, and
    // whether every action ran and did what it was asked.
    bool Finish()
    {
        if (m_reportDue)
            Report();
        if (m_next < m_actions.size())
        {
            std::fprintf(stderr, "kernelback: the dialog ended before action %zu\n", m_next + 1);
            m_failed = true;
        }
        if (m_driver.Forced())
        {
            std::fputs("kernelback: the dialog was still open after the last action\n", stderr);
            m_failed = true;
        }
        return !m_failed;
    }

private:
    void QueueNext()
    {
        if (m_next >= m_actions.size())
            return;
        const DialogAction& action = m_actions[m_next++];
        m_reportDue = true;
        switch (action.kind)
        {
        case DialogAction::Kind::Select:
            m_driver.SelectItem(IDC_NUV_DEVSEL_LIST, action.number);
            break;
        case DialogAction::Kind::Test:
            m_driver.Command(IDC_NUV_DEVSEL_TEST);
            break;
        case DialogAction::Kind::Use:
            m_driver.Command(IDOK);
            break;
        case DialogAction::Kind::Cancel:
            m_driver.Command(IDCANCEL);
            break;
        case DialogAction::Kind::Close:
            m_driver.CloseBox();
            break;
        case DialogAction::Kind::Enter:
            m_driver.Enter();
            break;
        case DialogAction::Kind::Wait:
        {
            const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(action.number);
            AwaitEnd(end);
            return;
        }
        case DialogAction::Kind::Shot:
            Shoot(action.file, 0, 0);
            return;
        }
        // The next tick: what the action posted has been handled.
        m_driver.Add([this](HWND) { ReportAndContinue(); });
    }

    void ReportAndContinue()
    {
        Report();
        QueueNext();
    }

    void Report()
    {
        m_reportDue = false;
        PrintCurrent(m_system);
    }

    // The modal loop keeps running meanwhile, as it would for a person.
    void AwaitEnd(ULONGLONG end)
    {
        m_driver.Add([this, end](HWND) {
            if (::GetTickCount64() < end)
                AwaitEnd(end);
            else
                ReportAndContinue();
        });
    }

    // The dialog shows when its modal loop first goes idle, and what it
    // paints reaches the screen a little later.
    void Shoot(const std::wstring& file, int shownTicks, int ticks)
    {
        m_driver.Add([this, file, shownTicks, ticks](HWND dialog) {
            const bool visible = ::IsWindowVisible(dialog) != FALSE;
            if (shownTicks < kSettleTicks && ticks < kShowTicks)
            {
                Shoot(file, visible ? shownTicks + 1 : 0, ticks + 1);
                return;
            }
            if (!visible || !nuv::CaptureWindowPng(dialog, file))
            {
                std::fprintf(stderr, "kernelback: cannot write %s\n", WideToUtf8(file).c_str());
                m_failed = true;
            }
            ReportAndContinue();
        });
    }

    ModalDialogDriver& m_driver;
    const std::vector<DialogAction>& m_actions;
    INuvAudioSystem& m_system;
    size_t m_next = 0;
    bool m_reportDue = false;
    bool m_failed = false;
};

// The texts the dialog shows, loaded the way the skin tools load them.
bool LoadSkinStrings(const std::wstring& archive)
{
    NuvSkinningXMLSource global;
    if (!global.OpenFile(archive.c_str(), L"Nuv_Global_Strings.xml"))
    {
        std::fprintf(stderr, "kernelback: cannot read the global strings of %s\n", WideToUtf8(archive).c_str());
        return false;
    }
    NuvStringHandler::Instance().LoadStrings(&global);
    return true;
}

// Points the preferences at the file; its full path, or empty. A relative
// name would otherwise be looked up in the Windows folder.
std::wstring ConfigurePreferences(const std::wstring& file)
{
    std::vector<wchar_t> full(32768);
    wchar_t* name = nullptr;
    const DWORD length = ::GetFullPathNameW(file.c_str(), static_cast<DWORD>(full.size()), full.data(), &name);
    if (length == 0 || length >= full.size() || !name || !*name)
    {
        std::fprintf(stderr, "kernelback: bad preferences file %s\n", WideToUtf8(file).c_str());
        return std::wstring();
    }
    std::wstring folder(full.data(), name);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    NuvAurelPreferences& preferences = NuvAurelPreferences::Instance();
    preferences.SetLocalAppDataLookup([folder](std::wstring& out) {
        out = folder;
        return true;
    });
    preferences.Configure(name, std::wstring(), nullptr);
    return preferences.GetUserPreferences()->GetFilePath();
}

// "ShowDevSelect" as the file holds it, or "-".
std::string ShowDevSelectText(const std::wstring& file)
{
    if (file.empty())
        return "-";
    wchar_t value[256] = {};
    ::GetPrivateProfileStringW(kPreferencesSection, kPrefShowDevSelect, L"-", value, 256, file.c_str());
    return WideToUtf8(value);
}
} // namespace

bool ParseDialogAction(const std::wstring& text, DialogAction& action)
{
    using Kind = DialogAction::Kind;
    const size_t colon = text.find(L':');
    const std::wstring word = text.substr(0, colon);
    const std::wstring argument = colon == std::wstring::npos ? std::wstring() : text.substr(colon + 1);
    const bool hasArgument = colon != std::wstring::npos;
    action = DialogAction{};
    if (word == L"select" || word == L"wait")
    {
        action.kind = word == L"select" ? Kind::Select : Kind::Wait;
        return hasArgument && ParseNumber(argument, action.number);
    }
    if (word == L"shot")
    {
        action.kind = Kind::Shot;
        action.file = argument;
        return hasArgument && !argument.empty();
    }
    static const std::pair<const wchar_t*, Kind> kPlain[] = {
        {L"test", Kind::Test},   {L"use", Kind::Use},     {L"cancel", Kind::Cancel},
        {L"close", Kind::Close}, {L"enter", Kind::Enter},
    };
    for (const auto& [name, kind] : kPlain)
    {
        if (word == name)
        {
            action.kind = kind;
            return !hasArgument;
        }
    }
    return false;
}

int RunDialog(INuvAudioSystem& system, const DialogOptions& options)
{
    if (!options.skin.empty() && !LoadSkinStrings(options.skin))
        return 2;
    std::wstring ini;
    if (!options.ini.empty())
    {
        ini = ConfigurePreferences(options.ini);
        if (ini.empty())
            return 2;
    }
    const nuv::ScopedGdiplus gdiplus;

    ReportingDeviceSelectDlg dialog(&system);
    std::optional<ModalDialogDriver> driver;
    std::optional<DialogScript> script;
    if (!options.actions.empty())
    {
        driver.emplace();
        script.emplace(*driver, options.actions, system);
        script->Start();
    }
    const INT_PTR result = dialog.Run(nullptr, IDD_NUV_DEVICE_SELECT);
    int status = 0;
    if (!dialog.Shown())
    {
        if (script)
            std::fputs("kernelback: the dialog was not shown; no action ran\n", stderr);
    }
    else if (script && !script->Finish())
        status = 1;
    Print("result " + std::to_string(static_cast<long long>(result)));
    Print("show-dev-select " + ShowDevSelectText(ini));
    return status;
}
