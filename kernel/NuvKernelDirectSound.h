#pragma once
// The DirectSound descriptions of the playback devices: the names a user
// knows the render devices by. Kernel-streaming discovery gives only paths,
// and DirectSound's private device-description property pairs each playback
// device's interface path with its description.
//
// Reached through a process-wide slot, like KsDeviceIo(): the tests serve the
// pairs from the simulated driver. Below the slot is only the DirectSound
// conversation; which pair names which device is decided above it
// (NuvKernelDisplayNameTable).

#include <string>
#include <vector>

struct NuvDirectSoundDescription
{
    std::wstring interfacePath;
    std::wstring description;
};

class INuvDirectSoundList
{
public:
    virtual ~INuvDirectSoundList() = default;
    // Appends one pair per playback device that told its interface path, in
    // DirectSound's enumeration order. False when DirectSound or its private
    // object is not available; pairs is then untouched.
    virtual bool ListDirectSoundDescriptions(std::vector<NuvDirectSoundDescription>& pairs) = 0;
};

// Process-wide; the real DirectSound unless a test replaced it.
INuvDirectSoundList& DirectSoundList();
// Null puts the real one back.
void SetDirectSoundListForTesting(INuvDirectSoundList* list);
// The real one's answer, whatever the slot holds.
bool ListDirectSoundDescriptions(std::vector<NuvDirectSoundDescription>& pairs);
