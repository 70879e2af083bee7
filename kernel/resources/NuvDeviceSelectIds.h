#pragma once
// Resource and control ids of the device selection dialog; the shell and
// every program that shows the dialog compile NuvDeviceSelect.rc with them.

#define IDD_NUV_DEVICE_SELECT 135
#define IDR_NUV_TEST_SOUND 136
#define IDC_NUV_DEVSEL_TEST 1001
#define IDC_NUV_DEVSEL_LIST 1003
