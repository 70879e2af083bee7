#include "NuvWriteApoValue.h"

LSTATUS NuvWriteApoValue(HKEY key, const std::wstring& keyPath, const std::wstring& valueName, DWORD type,
                         const void* data, DWORD size)
{
    (void)keyPath;
    return ::RegSetValueExW(key, valueName.c_str(), 0, type, static_cast<const BYTE*>(data), size);
}
