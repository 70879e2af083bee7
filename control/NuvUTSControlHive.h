#pragma once
// The process-wide meeting point of control values: the audio back end is its
// process controller, the panels are its listening children. Every value of a
// batch goes to every controller, then the batch goes to every listener, so
// all windows show one state. GUI thread only; it takes no lock.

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

    // NuvBasicUTSControlHandler
    bool OnSetValues(const NuvUTSControlSettings& batch, const void* source) override;

    // Broadcasts the controller's current values to the controllers and
    // listeners already there, then registers it (twice gives two slots).
    void AddController(INuvUTSProcessController* controller);
    // Empties every slot holding the controller; slots are never removed.
    void RemoveController(INuvUTSProcessController* controller);
    // Fills every value of the batch in place from the controllers.
    void RefreshControlValues(NuvUTSControlSettings& batch);

private:
    std::vector<INuvUTSProcessController*> m_controllers;
};
