// NRVOSYS.DLL, the demo product's library for the system directory: the shared piece its
// programs would load. Its version resource is what the installer compares with an installed
// copy before replacing it.

#include <windows.h>

extern "C" __declspec(dllexport) DWORD WINAPI NorvoSystemVersion()
{
    return MAKELONG(1, 0x0100); // 1.0, build 1
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
