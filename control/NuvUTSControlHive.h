#pragma once
// The process-wide meeting point of control values: the audio back end is its
// process controller, the panels are its listening children. Every value of a
// batch goes to every controller, then the batch goes to every listener, so
// all windows show one state. GUI thread only; it takes no lock.

#include <functional>
#include <string>
#include <vector>

#include "NuvUTSControlHandler.h"

class NuvUTSControlHive : public INuvUTSProcessController, public NuvBasicUTSControlHandler
{
public:
    NuvUTSControlHive() = default;
    ~NuvUTSControlHive() override = default;
    NuvUTSControlHive(const NuvUTSControlHive&) = delete;
    NuvUTSControlHive& operator=(const NuvUTSControlHive&) = delete;

    // The one hive of the process.
    static NuvUTSControlHive& Instance();

    // INuvUTSProcessController
    void GetName(std::wstring& name) override;
    bool SetControl(const NuvUTSControlValue& value) override;
    bool GetControl(NuvUTSControlValue& value) override;
    bool GetControlNames(NuvStringList& names) override;

    // NuvBasicUTSControlHandler: a batch of asks. While a control is held,
    // each of its values is offered to its holders first; what they leave in
    // the value travels on, to the controllers and the listeners alike, so
    // every window shows what the device keeps. A value a controller refuses
    // for a control it names is not shown as done: the listeners get what
    // the controllers hold of it instead, or nothing of it when none can be
    // read (a window keeps what it showed), and the result is false. A text
    // a controller takes for a control it holds as a number is shown as the
    // number it holds.
    bool SetControlValues(const NuvUTSControlSettings& batch, const void* source) override;
    bool OnSetValues(const NuvUTSControlSettings& batch, const void* source) override;

    // Values nobody asks for: what a controller holds (a back end handing its
    // values round, a controller joining). They travel as any batch does,
    // but past every holder: taken for asks, a device's own "off" would
    // become what the user wanted.
    bool ReportControlValues(const NuvUTSControlSettings& batch, const void* source);
    // What a holder tells the device to keep: past every holder, as a
    // report, but the controllers answer for it as they do for an ask (a
    // value one refuses is not shown as done; the listeners get what the
    // controllers hold of it, or nothing). False when a controller that
    // names a control refused it, or the batch met one in progress and did
    // not travel.
    bool KeepControlValues(const NuvUTSControlSettings& batch, const void* source);
    // Hands the batch to the listeners alone: what the windows must show of
    // a control no controller can be read for, with nothing written.
    void ShowControlValues(const NuvUTSControlSettings& batch, const void* source);

    // Sees an asked value of the held control (the batch's source given) and
    // may rewrite it in place.
    using Holder = std::function<void(NuvUTSControlValue& value, const void* source)>;
    // Hears what the controllers made of the value the holder left (taken:
    // no controller that names the control refused it), with the value as
    // it was asked, before any listener sees the batch.
    using Answer =
        std::function<void(const NuvUTSControlValue& asked, const NuvUTSControlValue& written, bool taken)>;
    // Holds the named control for the owner; a second call of the same owner
    // for the same name replaces that hold, while its holds of other names
    // (one value may go by two names) and other owners' holds stay. The hive
    // is the one door every sender's batch passes (panels, presets, the
    // shell, the drawers), so a holder sees every ask, whoever made it.
    void HoldControl(const void* owner, const std::string& name, Holder holder, Answer answer = nullptr);
    // Ends every hold of the owner; another owner's stay.
    void ReleaseControl(const void* owner);

    // Broadcasts the controller's current values to the controllers and
    // listeners already there, then registers it (twice gives two slots).
    void AddController(INuvUTSProcessController* controller);
    // Empties every slot holding the controller; slots are never removed.
    void RemoveController(INuvUTSProcessController* controller);
    // Fills every value of the batch in place from the controllers.
    void RefreshControlValues(NuvUTSControlSettings& batch);

private:
    // Gives the value to every controller; false when one that names the
    // control refuses it.
    bool Write(const NuvUTSControlValue& value);
    // Sends a batch of asks through the base: true when every controller
    // that names a control took its value, whether the listeners got the
    // batch as asked or as the controllers hold it.
    bool Ask(const NuvUTSControlSettings& batch, const void* source);
    // The batch goes to the listeners as the base would pass it on.
    void PassOn(const NuvUTSControlSettings& batch, const void* source);

    std::vector<INuvUTSProcessController*> m_controllers;
    // The batch being handled is one of asks, not of reports.
    bool m_asking = false;
    // The batch just handled was taken whole and already shown as the
    // controllers hold it.
    bool m_shownAsHeld = false;
    struct Hold
    {
        const void* owner;
        std::string name;
        Holder holder;
        Answer answer;
    };
    std::vector<Hold> m_holds;
    // The answers owed for the batch being written, by its values' places.
    struct Owed
    {
        const NuvUTSControlSettings* batch = nullptr;
        std::vector<Answer> answers;
        NuvUTSControlSettings asked;
    };
    Owed* m_owed = nullptr;
};
