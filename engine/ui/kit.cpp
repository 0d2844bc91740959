// Process-wide values of the user-interface kit.

#include "kit.h"

HWND BackgroundWindow = nullptr;

HINSTANCE KitInstance()
{
    return GetModuleHandleA(nullptr);
}
