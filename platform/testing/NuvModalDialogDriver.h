#pragma once
// Drives a modal dialog a test opens on its own thread. A CBT hook notes the
// first dialog window created on the thread; a thread timer, dispatched by the
// dialog's own modal loop, then runs the steps one per tick (so what a step
// posts is handled before the next one) and records what they saw. A dialog
// still open a while after the last step is ended with kForcedEnd, so a
// broken dialog fails its test instead of hanging it.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace nuv::testing
{
class ModalDialogDriver
{
public:
    using Step = std::function<void(HWND dialog)>;
    static constexpr INT_PTR kForcedEnd = 0x7E57;

    // Hooks the calling thread until destruction.
    ModalDialogDriver();
    ~ModalDialogDriver();
    ModalDialogDriver(const ModalDialogDriver&) = delete;
    ModalDialogDriver& operator=(const ModalDialogDriver&) = delete;

    void Add(Step step) { m_steps.push_back(std::move(step)); }
    // Steps that act like the user.
    void Command(int id);      // a button press (posted WM_COMMAND)
    void SelectItem(int listId, int item); // LB_SETCURSEL and the LBN_SELCHANGE the user's click sends
    void CloseBox();           // the close box: WM_SYSCOMMAND SC_CLOSE
    void Enter();              // the Enter key on the focused control
    // Pauses for a number of ticks.
    void Wait(int ticks);

    // Whether a dialog was seen, and whether the dialog ended by force.
    bool SawDialog() const { return m_dialog != nullptr; }
    HWND Dialog() const { return m_dialog; }
    bool Forced() const { return m_forced; }
    // Steps run so far.
    size_t StepsRun() const { return m_next; }

    // Reading a dialog.
    static std::wstring Text(HWND window);
    static std::wstring ItemText(HWND dialog, int id);
    static std::vector<std::wstring> ListItems(HWND dialog, int listId);

private:
    static LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void RunNext();

    HHOOK m_hook = nullptr;
    UINT_PTR m_timer = 0;
    HWND m_dialog = nullptr;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_idleTicks = 0;
    bool m_forced = false;
};
} // namespace nuv::testing
