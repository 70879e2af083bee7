#pragma once
// The process-wide meeting point of control values: the audio back end is its
// process controller, the panels are its listening children. Every value of a
// batch goes to every controller, then the batch goes to every listener, so
// all windows show one state. GUI thread only; it takes no lock.

#include <functional>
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

    // NuvBasicUTSControlHandler. While a control is held, its value in a
    // batch is offered to the holder first; one the holder takes travels on
    // as the held value, to the controllers and the listeners alike, so every
    // window shows what the device keeps.
    bool SetControlValues(const NuvUTSControlSettings& batch, const void* source) override;
    bool OnSetValues(const NuvUTSControlSettings& batch, const void* source) override;

    // Answers whether the holder takes the value (the batch's source given).
    using Holder = std::function<bool(const NuvUTSControlValue& value, const void* source)>;
    // Holds one control at a value for the owner (one hold at a time: a new
    // one replaces it). The hive is the one door every sender's batch passes
    // (panels, presets, the shell, the drawers), so a value asked for here
    // waits with its holder whoever sent it.
    void HoldControl(const void* owner, const NuvUTSControlValue& held, Holder holder);
    // Ends the owner's hold; another owner's stays.
    void ReleaseControl(const void* owner);

    // Broadcasts the controller's current values to the controllers and
    // listeners already there, then registers it (twice gives two slots).
    void AddController(INuvUTSProcessController* controller);
    // Empties every slot holding the controller; slots are never removed.
    void RemoveController(INuvUTSProcessController* controller);
    // Fills every value of the batch in place from the controllers.
    void RefreshControlValues(NuvUTSControlSettings& batch);

private:
    std::vector<INuvUTSProcessController*> m_controllers;
    const void* m_holdOwner = nullptr;
    NuvUTSControlValue m_held;
    Holder m_holder;
};
