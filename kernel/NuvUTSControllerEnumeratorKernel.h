#pragma once
// Keeps one kernel controller per device type whose driver device is
// present, keyed by the device type's name in plain code-unit order, and
// starts the driver devices (method 0) once.
//
// The kernel audio system embeds one. No lock: called on the GUI thread.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "INuvUTSControllerEnumerator.h"
#include "NuvUTSControllerKernel.h"

class NuvUTSControllerEnumeratorKernel : public INuvUTSControllerEnumerator
{
public:
    NuvUTSControllerEnumeratorKernel() = default;
    // Every controller sends method 1 and closes its device.
    ~NuvUTSControllerEnumeratorKernel() override;
    NuvUTSControllerEnumeratorKernel(const NuvUTSControllerEnumeratorKernel&) = delete;
    NuvUTSControllerEnumeratorKernel& operator=(const NuvUTSControllerEnumeratorKernel&) = delete;

    // Rebuilds the controllers when none is held or refresh is set (the old
    // ones close their devices first), then lists their names; true when any.
    bool Enumerate(std::vector<std::wstring>& names, bool refresh) override;
    bool FindByName(const std::wstring& name, INuvUTSProcessController*& out) override;
    // Method 0 through every controller, once per enumerator; controllers a
    // later rebuild opens are started as they open.
    virtual void StartAll();
    // The first controller, in map order, of that device type; out is
    // cleared first. Typed: the kernel audio system calls the kernel-only
    // operations on it.
    virtual bool FindById(const GUID& type, NuvUTSControllerKernel*& out);

private:
    void Rebuild();

    std::map<std::wstring, std::unique_ptr<NuvUTSControllerKernel>> m_controllers;
    bool m_started = false;
};
