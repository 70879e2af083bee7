#include "NuvKernelValueConverters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "KsDeviceIo.h"
#include "NuvKernelGuids.h"
#include "NuvKernelStreaming.h"

namespace
{
// The driver's global set: its speaker mask and current technology.
constexpr int32_t kGlobalSet = 0;
constexpr uint32_t kSpeakerMaskId = 7;
constexpr uint32_t kTechnologyId = 8;
// The AMHD input mode, which tells AMHD from ZYRAHD.
constexpr int32_t kAmhdSet = 3;
constexpr uint32_t kAmhdInputModeId = 4;
constexpr int32_t kAmhdInputMode201 = 1;
// The GEQ band count.
constexpr int32_t kGeqSet = 7;
constexpr uint32_t kGeqBandCountId = 5;

// Stereo speaker geometry of the standard audio set, on the driver's node 4.
constexpr uint32_t kGeometryNode = 4;
constexpr size_t kNodeRequestSize = 32;
constexpr int32_t kGeometryHeadphone = -1;
constexpr int32_t kGeometryNarrow = 10;
constexpr int32_t kGeometryMax = 180;
constexpr int32_t kMaskStereo = 3;
constexpr int32_t kMaskSixChannels = 63;
constexpr int32_t kMaskFrontCenter = 4;

// Speaker-type control values.
constexpr int32_t kSpeakerInternal = 1;
constexpr int32_t kSpeakerHeadphone = 2;
constexpr int32_t kSpeakerExternal = 3;
constexpr int32_t kSpeakerInternalSurround = 4;
constexpr int32_t kSpeakerExternalSurround = 5;

// Technology-type control values.
constexpr int32_t kTechZyrahd = 1;
constexpr int32_t kTechAmhd = 2;

// Control indices of the GEQ band gains in band order, by driver band count.
constexpr int32_t kTenBands[] = {4, 5, 7, 9, 11, 13, 15, 18, 20, 22};
constexpr int32_t kFiveBands[] = {6, 10, 13, 17, 21};

bool NodeGeometry(HANDLE device, bool set, int32_t& geometry)
{
    uint8_t request[kNodeRequestSize] = {};
    const uint32_t id = kKsPropertyAudioStereoSpeakerGeometry;
    const uint32_t flags = kKsPropertyTypeTopology | (set ? kKsPropertyTypeSet : kKsPropertyTypeGet);
    std::memcpy(request, &kKsPropSetAudio, sizeof(GUID));
    std::memcpy(request + 16, &id, 4);
    std::memcpy(request + 20, &flags, 4);
    std::memcpy(request + 24, &kGeometryNode, 4);
    int32_t buffer = set ? geometry : 0;
    DWORD returned = 0;
    if (!KsDeviceIo().Control(device, kIoctlKsProperty, request, kNodeRequestSize, &buffer, sizeof(buffer),
                              &returned))
        return false;
    if (!set)
    {
        // A shorter answer leaves the geometry unread.
        if (returned < sizeof(buffer))
            return false;
        geometry = buffer;
    }
    return true;
}

bool SetSpeakerType(HANDLE device, int32_t control)
{
    int32_t mask = kMaskStereo;
    int32_t geometry = kGeometryMax;
    switch (control)
    {
    case kSpeakerInternal:
        geometry = kGeometryNarrow;
        break;
    case kSpeakerHeadphone:
        geometry = kGeometryHeadphone;
        break;
    case kSpeakerInternalSurround:
        mask = kMaskSixChannels;
        geometry = kGeometryNarrow;
        break;
    case kSpeakerExternalSurround:
        mask = kMaskSixChannels;
        break;
    default: // External, Custom and anything else: stereo at full width
        break;
    }
    const bool maskSent = KernelPropertySet(device, kGlobalSet, kSpeakerMaskId, mask);
    // The geometry goes out even when the driver refused the mask.
    const bool geometrySent = NodeGeometry(device, true, geometry);
    return maskSent && geometrySent;
}

bool GetSpeakerType(HANDLE device, int32_t& control)
{
    int32_t mask = 0;
    const bool maskRead = KernelPropertyGet(device, kGlobalSet, kSpeakerMaskId, mask);
    int32_t geometry = 0;
    const bool geometryRead = NodeGeometry(device, false, geometry);
    const bool surround = (mask & kMaskFrontCenter) != 0;
    if (geometry == kGeometryHeadphone)
        control = kSpeakerHeadphone;
    else if (geometry == kGeometryNarrow)
        control = surround ? kSpeakerInternalSurround : kSpeakerInternal;
    else
        control = surround ? kSpeakerExternalSurround : kSpeakerExternal;
    return maskRead && geometryRead;
}

bool SetTechnologyType(HANDLE device, int32_t control)
{
    int32_t technology = 0;
    switch (control)
    {
    case kTechZyrahd:
    case kTechAmhd:
        technology = 1;
        break;
    case 3: // RDHP
        technology = 2;
        break;
    case 4: // AURVOICE
        technology = 5;
        break;
    case 5: // RDII
        technology = 3;
        break;
    default:
        // The driver has no technology for Custom, AMHD4 or RC3D; a guessed
        // one would switch its processing to something nobody chose.
        return false;
    }
    bool ok = KernelPropertySet(device, kGlobalSet, kTechnologyId, technology);
    // The driver has one technology for ZYRAHD and AMHD; an AMHD input mode of
    // 2-0-1 is what marks it as ZYRAHD.
    if (control == kTechZyrahd)
        ok = KernelPropertySet(device, kAmhdSet, kAmhdInputModeId, kAmhdInputMode201) && ok;
    return ok;
}

bool GetTechnologyType(HANDLE device, int32_t& control)
{
    int32_t technology = 0;
    bool ok = KernelPropertyGet(device, kGlobalSet, kTechnologyId, technology);
    if (ok)
    {
        switch (technology)
        {
        case 0:
            control = kTechZyrahd;
            break;
        case 1:
            control = kTechAmhd;
            break;
        case 2:
            control = 3;
            break;
        case 3:
            control = 5;
            break;
        case 5:
            control = 4;
            break;
        default: // a technology the panel does not name keeps the caller's value
            break;
        }
    }
    if (control == kTechAmhd)
    {
        int32_t inputMode = 0;
        const bool modeRead = KernelPropertyGet(device, kAmhdSet, kAmhdInputModeId, inputMode);
        if (modeRead && inputMode == kAmhdInputMode201)
            control = kTechZyrahd;
        ok = ok && modeRead;
    }
    return ok;
}

// Position of the control in the band list, or -1.
template <size_t N>
int32_t BandOf(const int32_t (&bands)[N], int32_t controlIndex)
{
    const auto found = std::find(std::begin(bands), std::end(bands), controlIndex);
    return found == std::end(bands) ? -1 : static_cast<int32_t>(found - std::begin(bands));
}
} // namespace

bool ConvertInverted(bool toDriver, int32_t& control, int32_t& driver)
{
    if (toDriver)
        driver = control == 0 ? 1 : 0;
    else
        control = driver == 0 ? 1 : 0;
    return true;
}

bool ConvertContentType(bool toDriver, int32_t& control, int32_t& driver)
{
    // Control values Movie, Music, Game, Voice (1-4) against the driver's
    // source modes Music, Movie, Game, Voice (0-3).
    static constexpr int32_t kDriverOfControl[] = {-1, 1, 0, 2, 3, -1};
    static constexpr int32_t kControlOfDriver[] = {2, 1, 3, 4};
    if (toDriver)
    {
        if (control < 0 || control >= static_cast<int32_t>(std::size(kDriverOfControl)) ||
            kDriverOfControl[control] < 0)
            return false;
        driver = kDriverOfControl[control];
        return true;
    }
    if (driver < 0 || driver >= static_cast<int32_t>(std::size(kControlOfDriver)))
        return false;
    control = kControlOfDriver[driver];
    return true;
}

bool ConvertReferenceLevel(bool toDriver, int32_t& control, int32_t& driver)
{
    if (toDriver)
    {
        const double percent = std::max(static_cast<double>(control), 1.0);
        driver = static_cast<int32_t>(std::trunc(20.0 * std::log10(percent / 100.0)));
        return true;
    }
    // From about +147 dB the percentage leaves the 32-bit range, where a cast
    // would be undefined: such a driver value reads as the largest level.
    const double percent = std::trunc(100.0 * std::pow(10.0, static_cast<double>(driver) / 20.0));
    const double top = static_cast<double>(std::numeric_limits<int32_t>::max());
    control = percent >= top ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(percent);
    if (control < 1)
        control = 1;
    return true;
}

bool KernelSpeakerType(HANDLE device, bool set, int32_t& control)
{
    return set ? SetSpeakerType(device, control) : GetSpeakerType(device, control);
}

bool KernelTechnologyType(HANDLE device, bool set, int32_t& control)
{
    return set ? SetTechnologyType(device, control) : GetTechnologyType(device, control);
}

bool KernelGeqBand(HANDLE device, bool set, const KernelControlEntry& entry, int32_t& driver)
{
    int32_t count = 0;
    if (!KernelPropertyGet(device, kGeqSet, kGeqBandCountId, count))
        count = 10;
    int32_t band = -1;
    if (count == 10)
        band = BandOf(kTenBands, entry.controlIndex);
    else if (count == 5)
        band = BandOf(kFiveBands, entry.controlIndex);
    if (band < 0)
        return false;
    return KernelPropertyWithWord(set, device, entry.kernelTechnologyId, static_cast<uint32_t>(entry.propertyId),
                                  static_cast<uint16_t>(band), driver);
}
