// The benchmarks' clocks, for programs that run on the Wine test bed: elapsed time, and the
// processor time the work costs. The build machine is shared, and an elapsed time says as much
// about the other jobs as about the work; processor time does not. Under Wine the work runs
// in this process, in the prefix's wineserver (every request a program makes) and in the X
// server (every repaint), so the work clock adds up the processor time of all three:
// scripts/lib.sh (bed_process_ids) names the other two in NORVO_BENCH_PIDS. Linux keeps the
// clocks; the program reads them with the clock_gettime system call, which Wine passes
// through untouched. Header-only: each benchmark is one program.
#pragma once

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <vector>

namespace bench {

inline double ElapsedSeconds()
{
    static LARGE_INTEGER frequency;
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// Linux's clock_gettime on clock; -1 on failure.
inline double LinuxClockSeconds(long long clock)
{
#if defined(__x86_64__)
    struct {
        long long sec, nsec;
    } time = {0, 0};
    long long result;
    __asm__ volatile("syscall" : "=a"(result) : "a"(228LL), "D"(clock), "S"(&time) : "rcx", "r11", "memory");
    return result == 0 ? (double)time.sec + (double)time.nsec * 1e-9 : -1;
#else
    (void)clock;
    return -1;
#endif
}

class WorkClock {
public:
    // Reads NORVO_BENCH_PIDS; without Wine (or without the variable) only this process counts,
    // and without Wine nothing does: Available() is false.
    WorkClock()
    {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        underWine_ = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
        char pids[256];
        DWORD length = GetEnvironmentVariableA("NORVO_BENCH_PIDS", pids, sizeof(pids));
        if (length == 0 || length >= sizeof(pids))
            return;
        for (char* p = pids; *p != 0;) {
            char* end;
            long long pid = strtoll(p, &end, 10);
            if (end == p)
                break;
            // A process's own scheduler clock: (~pid << 3) | CPUCLOCK_SCHED.
            if (pid > 0)
                clocks_.push_back((~pid) << 3 | 2);
            p = end;
        }
    }

    bool Available() const { return underWine_ && Seconds() >= 0; }
    size_t OtherProcesses() const { return clocks_.size(); }

    // Processor seconds of this process and the named ones since some fixed moment.
    double Seconds() const
    {
        if (!underWine_)
            return -1;
        double total = LinuxClockSeconds(2); // CLOCK_PROCESS_CPUTIME_ID
        for (long long clock : clocks_) {
            double seconds = LinuxClockSeconds(clock);
            if (seconds < 0 || total < 0)
                return -1;
            total += seconds;
        }
        return total;
    }

private:
    bool underWine_ = false;
    std::vector<long long> clocks_;
};

} // namespace bench
