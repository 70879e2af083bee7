// Our own kernel-streaming constants against the platform's declarations of
// the same wire format. Only sizes, codes and ids: the platform's GUID macros
// do not link with mingw-w64, which is why the back end keeps its own.
#include <windows.h>
#include <winioctl.h>

#include <ks.h>
#include <ksmedia.h>

#include "NuvKernelGuids.h"

static_assert(sizeof(KSPROPERTY) == 24);
static_assert(sizeof(KSMETHOD) == 24);
static_assert(sizeof(KSP_PIN) == 32);
static_assert(sizeof(KSNODEPROPERTY) == 32);
static_assert(sizeof(KSNODEPROPERTY_AUDIO_CHANNEL) == 40);
static_assert(sizeof(KSCOMPONENTID) == 72);
static_assert(offsetof(KSCOMPONENTID, Product) == 16);
static_assert(sizeof(KSDATARANGE) == 64);
static_assert(offsetof(KSDATARANGE, MajorFormat) == 16);
static_assert(offsetof(KSDATARANGE, SubFormat) == 32);
static_assert(sizeof(KSMULTIPLE_ITEM) == 8);

static_assert(kIoctlKsProperty == IOCTL_KS_PROPERTY);
static_assert(kIoctlKsMethod == IOCTL_KS_METHOD);
static_assert(kKsPropertyTypeGet == KSPROPERTY_TYPE_GET);
static_assert(kKsPropertyTypeSet == KSPROPERTY_TYPE_SET);
static_assert(kKsPropertyTypeTopology == KSPROPERTY_TYPE_TOPOLOGY);
static_assert(kKsMethodTypeSend == KSMETHOD_TYPE_SEND);
static_assert(kKsPropertyGeneralComponentId == KSPROPERTY_GENERAL_COMPONENTID);
static_assert(kKsPropertyPinCTypes == KSPROPERTY_PIN_CTYPES);
static_assert(kKsPropertyPinDataFlow == KSPROPERTY_PIN_DATAFLOW);
static_assert(kKsPropertyPinDataRanges == KSPROPERTY_PIN_DATARANGES);
static_assert(kKsPropertyPinCommunication == KSPROPERTY_PIN_COMMUNICATION);
static_assert(kKsPropertyAudioStereoSpeakerGeometry == KSPROPERTY_AUDIO_STEREO_SPEAKER_GEOMETRY);
static_assert(kKsPropertyAudioPeakMeter == KSPROPERTY_AUDIO_PEAKMETER);
static_assert(kKsPinDataFlowIn == KSPIN_DATAFLOW_IN);
static_assert(kKsPinCommunicationSink == KSPIN_COMMUNICATION_SINK);
static_assert(kKsPinCommunicationBoth == KSPIN_COMMUNICATION_BOTH);
