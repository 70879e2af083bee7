#pragma once
// The identifiers of the kernel-streaming requests the back end sends.
//
// mingw-w64's ks.h declares the public sets through macros whose GUIDs end up
// as undefined references at link time, so the back end keeps its own values.
// Every GUID here is written in its usual memory form; the driver compares
// them as 16 bytes.

#include "NuvKernelTypes.h"

#include <cstdint>

// DeviceIoControl codes of kernel streaming (METHOD_NEITHER, FILE_ANY_ACCESS).
inline constexpr DWORD kIoctlKsProperty = 0x2F0003;
inline constexpr DWORD kIoctlKsMethod = 0x2F000F;

// KSPROPERTY flags.
inline constexpr uint32_t kKsPropertyTypeGet = 1;
inline constexpr uint32_t kKsPropertyTypeSet = 2;
inline constexpr uint32_t kKsPropertyTypeTopology = 0x10000000;
inline constexpr uint32_t kKsMethodTypeSend = 1;

// Public property sets and their ids used here.
inline constexpr GUID kKsPropSetGeneral = {0x1464EDA5, 0x6A8F, 0x11D1, {0x9A, 0xA7, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
inline constexpr GUID kKsPropSetPin = {0x8C134960, 0x51AD, 0x11CF, {0x87, 0x8A, 0x94, 0xF8, 0x01, 0xC1, 0x00, 0x00}};
inline constexpr GUID kKsPropSetAudio = {0x45FFAAA0, 0x6E1B, 0x11D0, {0xBC, 0xF2, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr uint32_t kKsPropertyGeneralComponentId = 0;
inline constexpr uint32_t kKsPropertyPinCTypes = 1;
inline constexpr uint32_t kKsPropertyPinDataFlow = 2;
inline constexpr uint32_t kKsPropertyPinDataRanges = 3;
inline constexpr uint32_t kKsPropertyPinCommunication = 7;
inline constexpr uint32_t kKsPropertyAudioStereoSpeakerGeometry = 34;
inline constexpr uint32_t kKsPropertyAudioPeakMeter = 37;

// The device interface class of every kernel-streaming render device.
inline constexpr GUID kKsCategoryRender = {0x65E8773E, 0x8F56, 0x11D0, {0xA3, 0xB9, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

// The one data range an audio render pin must offer.
inline constexpr GUID kKsDataFormatTypeAudio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID kKsDataFormatSubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Pin data flow and communication values.
inline constexpr uint32_t kKsPinDataFlowIn = 1;
inline constexpr uint32_t kKsPinCommunicationSink = 1;
inline constexpr uint32_t kKsPinCommunicationBoth = 3;

// The driver's global set (kernel technology id 0): its global parameters,
// its two private methods and the device-path property live here.
inline constexpr GUID kKernelGlobalSet = {0x03CEE026, 0xE4B7, 0x4BDF, {0x8F, 0x62, 0x93, 0xA0, 0xE6, 0xE3, 0x2E, 0x40}};

// Kernel technology ids index the driver's property sets; 13 names none.
inline constexpr int32_t kKernelTechnologyCount = 13;
inline constexpr int32_t kNoKernelTechnology = 13;

// The property set of a kernel technology id 0-12, or null for any other id.
const GUID* KernelPropertySetGuid(int32_t tech);
