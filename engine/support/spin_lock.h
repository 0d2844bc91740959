// A lock for the few places that set something up once or change a shared count, built on
// the one atomic read-and-write that every processor Windows 95 runs on has: the exchange
// (the 386 has no compare-and-swap, and Windows 95's kernel32 offers none). A static
// SpinLock is zero-initialised and needs no constructor, so it works before any constructor
// of statics has run. Held only for a few instructions, never across a call that could wait.
#pragma once

#include <windows.h>

class SpinLock {
public:
    void Acquire()
    {
        // Sleep(1), not Sleep(0): the holder may be a thread of lower priority (the snapshot
        // worker), which Sleep(0) would never let run.
        while (InterlockedExchange(&taken_, 1) != 0)
            Sleep(1);
    }
    void Release() { InterlockedExchange(&taken_, 0); }

    LONG volatile taken_; // public so that a static is an aggregate: zero before start-up
};
