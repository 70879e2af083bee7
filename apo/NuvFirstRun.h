#pragma once
// Whether this is the Zyra HD panel's first start since the product was
// installed, or installed again: the shell then applies the tuning file of
// its command line once.
//
// The answer compares Windows Installer's install date of the product with
// the last start this user made, kept in HKCU "Software\Nuv Labs\Nuv Zyra HD"
// "LastRunTime" (a 16-byte UTC SYSTEMTIME). Every call records the current
// start, so a second call answers false.

#include <windows.h>

// {CAE489F9-EB02-48A8-BFE6-2A8667B3B928}
constexpr wchar_t kNuvZyraProductCode[] = L"{CAE489F9-EB02-48A8-BFE6-2A8667B3B928}";

// An OLE automation date (days since 30 December 1899, the fraction the time
// of day) with its valid flag.
struct NuvOleDate
{
    double value = 0.0;
    bool valid = false;
};

// The date of time, valid only when it converts to a date and back to the
// same year, month, day, hour, minute and second.
bool SystemTimeToDate(const SYSTEMTIME& time, NuvOleDate& out);
// The product's "InstallDate" at midnight; the valid date 0.0 when Windows
// Installer does not know the product.
NuvOleDate GetInstallDate();

bool IsFirstRunSinceInstall();
// The same with the current UTC time given.
bool IsFirstRunSinceInstall(const SYSTEMTIME& nowUtc);
