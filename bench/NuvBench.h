#pragma once
// A small timing harness for the benchmarks (Google Benchmark has no mingw
// build in Debian): each figure runs our path and the raw work it wraps
// alternately in one process, several rounds, and keeps the medians.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace nuvbench
{
inline double NowMicroseconds()
{
    static const double frequency = [] {
        LARGE_INTEGER f{};
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1e6 / frequency;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Microseconds per call of work, over repeat calls.
inline double Time(const std::function<bool()>& work, int repeat, bool& ok)
{
    const double start = NowMicroseconds();
    for (int i = 0; i < repeat; ++i)
        ok = work() && ok;
    return (NowMicroseconds() - start) / repeat;
}

struct Result
{
    std::string figure;
    double ours = 0;
    double raw = 0;
    bool ok = true;
    std::string note;
};

// rounds of (ours, raw), each timed over repeat calls.
inline Result Compare(const std::string& figure, int rounds, int repeat, const std::function<bool()>& ours,
                      const std::function<bool()>& raw)
{
    Result result{figure, 0, 0, true, {}};
    std::vector<double> oursTimes, rawTimes;
    // One untimed call of each: first-use costs (DLL loads, caches) are no part of the figure.
    result.ok = ours() && raw();
    for (int round = 0; round < rounds; ++round)
    {
        oursTimes.push_back(Time(ours, repeat, result.ok));
        rawTimes.push_back(Time(raw, repeat, result.ok));
    }
    result.ours = Median(oursTimes);
    result.raw = Median(rawTimes);
    return result;
}

inline void PrintTable(const std::vector<Result>& results)
{
    std::printf("%-34s %14s %14s %9s\n", "figure", "ours (us)", "raw (us)", "ratio");
    for (const Result& r : results)
    {
        const double ratio = r.raw > 0 ? r.ours / r.raw : 0;
        std::printf("%-34s %14.1f %14.1f %9.2f%s%s\n", r.figure.c_str(), r.ours, r.raw, ratio,
                    r.ok ? "" : "  FAILED", r.note.empty() ? "" : ("  " + r.note).c_str());
    }
}
} // namespace nuvbench
