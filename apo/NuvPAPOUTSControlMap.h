#pragma once
// The vocabulary of the APO interface: every control name the APO back end
// accepts, bound to the registry value the APO reads it from.
//
// Several names share one value: the AURGLOB controls are second views of
// four GPAPO values, AURVOICE and VXLPLUS share the "VXL Plus" key, a blob
// carries several controls, and the PEAKRA left and right equaliser controls
// share DWORDs half and half. Setting a control writes the registry at once,
// getting one reads it at once; there is no cache in between.
//
// No lock: one map is used by one thread at a time (the GUI thread, or the
// capture-APO poller under its panel's lock).

#include <map>
#include <string>

#include "NuvPAPOUTSControlValue.h"
#include "NuvPAPOUTSRegPath.h"
#include "NuvUTSControl.h"

class NuvPAPOUTSControlMap
{
public:
    // Builds the whole constant table; the keys stay unopened.
    NuvPAPOUTSControlMap();
    NuvPAPOUTSControlMap(const NuvPAPOUTSControlMap&) = delete;
    NuvPAPOUTSControlMap& operator=(const NuvPAPOUTSControlMap&) = delete;
    virtual ~NuvPAPOUTSControlMap() = default;

    // False for a name without a binding (names match exactly, case
    // included), a technology key that is not open, a text that names no
    // value of an enumerated control, a value a number control cannot hold
    // (no number, outside the catalogue's range, a record it would leave
    // malformed), or a refused write. Nothing is clamped: a refused value
    // writes nothing.
    [[nodiscard]] bool SetControl(const std::string& name, const NuvUTSControlValue& value);
    // False, with inout unchanged, when the value cannot be read or converted.
    bool GetControl(const std::string& name, NuvUTSControlValue& inout);
    // Appends every control name in ascending byte order.
    void GetControlNames(NuvStringList& out) const;

    NuvPAPOUTSRegPath& Keys() { return m_keys; }
    // The binding of that exact name, or null.
    const NuvPAPOUTSControlValue* FindBinding(const std::string& name) const;

private:
    NuvPAPOUTSRegPath m_keys;
    std::map<std::string, NuvPAPOUTSControlValue> m_bindings;
};
