// A program that only waits: started under a product program's name, it is what the engine's
// check for running components finds. The test ends it.

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    Sleep(120000);
    return 0;
}
