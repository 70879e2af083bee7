#pragma once
// What the launcher decides before it touches the system: which payload fits
// the machine, and the child's command line with the result-file switch taken
// out. No Windows header here, so this builds and runs natively too.

#include <cstdint>
#include <string>
#include <vector>

// Resource ids of the two setup programs carried as "INSTEXE" resources.
inline constexpr uint16_t kPayloadIdIntel = 101; // 32-bit x86 Windows
inline constexpr uint16_t kPayloadIdOther = 102; // every other native architecture

// PROCESSOR_ARCHITECTURE_INTEL, as GetNativeSystemInfo reports it.
inline constexpr uint16_t kNativeArchitectureIntel = 0;

// Where the result goes when "/f2" names no file.
inline constexpr wchar_t kDefaultInstallerResultFile[] = L"c:\\checklog.log";

// The payload for the machine's native processor architecture: only a 32-bit
// x86 system runs 101; x64, Arm, Itanium and whatever comes next run 102.
uint16_t PayloadIdForArchitecture(uint16_t nativeArchitecture);

// One argument as the C runtime and CommandLineToArgvW will split it back:
// unchanged when it needs no quotes, else quoted with its quotes escaped and
// the backslashes before a quote or the closing quote doubled.
std::wstring QuoteArgument(const std::wstring& argument);

// The child's command line: the quoted temporary path, then every argument
// except the "/f2" / "-f2" switches. The last such switch sets
// installerResultFile (untouched when there is none).
std::wstring BuildChildCommandLine(const std::wstring& tempPath, const std::vector<std::wstring>& arguments,
                                   std::wstring& installerResultFile);

// The result file's bytes with key=value set in [section], as the system's
// profile call writes it: a key of that name in the section (names compared
// ignoring ASCII case, blanks around them aside) gets the new value, else
// the key follows the section's last line, else the section and the key are
// added at the end. Every other byte stays as it was. A file that begins
// with the UTF-16 little-endian mark is edited as UTF-16, any other as
// 8-bit text (section, key and value are ASCII).
std::string WithProfileValue(const std::string& fileBytes, const std::string& section, const std::string& key,
                             const std::string& value);
