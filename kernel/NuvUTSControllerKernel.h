#pragma once
// The process controller of one driver device (one device type): opens the
// device by its device-type GUID, carries control values to and from it
// through the control translation, and sends the driver's own requests that
// are no control values: its two private methods, the path of the render
// device it serves, and the peak meters. It also tells which render devices
// are present, which one the driver serves and what each is called.
//
// Every request needs an opened device: a controller whose record has no
// open handle (its device type is absent) answers as one without a record
// and sends nothing. No lock: the enumerator and the kernel audio system
// call it on the GUI thread.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "NuvStringControlDriverMap.h"
#include "NuvUTSControlHandler.h"

class NuvUTSControllerKernel : public INuvUTSProcessController
{
public:
    NuvUTSControllerKernel() = default;
    // As Close.
    ~NuvUTSControllerKernel() override;
    NuvUTSControllerKernel(const NuvUTSControllerKernel&) = delete;
    NuvUTSControllerKernel& operator=(const NuvUTSControllerKernel&) = delete;

    // INuvUTSProcessController
    // The record's name; empty without a record.
    void GetName(std::wstring& name) override;
    // Kind 0 and 1 through the translation; an unset value is refused.
    bool SetControl(const NuvUTSControlValue& value) override;
    bool GetControl(NuvUTSControlValue& value) override;
    // True when the list is not empty afterwards.
    bool GetControlNames(NuvStringList& names) override;

    // Appends the present render devices to paths; index is the position in
    // the whole of paths of the first entry naming the one the driver serves (its path compared ignoring case),
    // -1 when none or when the driver cannot say.
    virtual void GetDevicePaths(std::vector<std::wstring>& paths, int32_t& index);
    // Tells the driver which render device to serve; true when it took it.
    virtual bool SetDevicePath(const std::wstring& path);
    // The DirectSound name of a present render device (empty when DirectSound
    // does not describe it), "Unknown Device" for a path that is not present.
    // Enumerates the devices and DirectSound afresh on every call.
    virtual void GetDisplayName(const std::wstring& path, std::wstring& name);
    // The null GUID without a record; nothing when type is null.
    virtual void GetDeviceTypeId(GUID* type);
    // The driver's own device interface path; empty without a record.
    virtual void GetDevicePath(std::wstring& path);
    // Sends method 1 to an opened device; its result is the driver's.
    virtual void InvokeDriverMethod1();
    // Per-channel peak levels in percent, channels 0 to 7 of node 0 and of
    // node 3, each walk ending at the first refused channel. True when both
    // lists hold a level.
    virtual bool GetMeterLevels(std::vector<int32_t>& node0, std::vector<int32_t>& node3);
    // Opens the driver device of the type and builds its control map; false
    // when type is null (nothing changes) or the device is absent (the
    // record keeps type and name). A device opened before is closed first.
    virtual bool Initialize(const GUID* type, const wchar_t* name);
    // Method 1 to an opened device, its handle closed, the record gone.
    virtual void Close();
    // Method 0 to an opened device until the driver has accepted it once.
    virtual void InvokeDriverMethod0();

    // |level × 100| / 32767, truncated, in 64 bits and clamped to the 32-bit
    // range: the driver's levels are outside data.
    static int32_t PeakPercent(int32_t level);

private:
    // The record with an open device, or null.
    const NuvStringControlDriverMap* Opened() const;
    bool SendMethod(uint32_t id);
    bool ReadPeak(uint32_t node, int32_t channel, int32_t& level);

    std::unique_ptr<NuvStringControlDriverMap> m_record;
};
