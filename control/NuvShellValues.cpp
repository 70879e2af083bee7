/*
 * Defines the shared shell values and restores them all to their empty start state.
 */
#include "NuvShellValues.h"

std::wstring TuningFilePath;
std::wstring EditionRegistryKey;
uint32_t ApoProductVersion = 0;
bool KorviaConfigurationFlag = false;

void ResetShellValues()
{
    TuningFilePath.clear();
    EditionRegistryKey.clear();
    ApoProductVersion = 0;
    KorviaConfigurationFlag = false;
}
