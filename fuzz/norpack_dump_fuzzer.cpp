// norpack dump, from arbitrary bytes in a file: NORVO.FIT, the sections of CHMSYSST.DAT,
// a debug dump PTBUGn.PTD, any other resource file or an archive volume, each as the dump
// tells them apart; once alone and once with a directory to list.

#include <stdlib.h>

#include <string>

#include "commands.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzTarget();
    if (!WriteWholeFile("DUMPED.DAT", std::string((const char*)data, size)))
        abort();
    char command[] = "DUMPED.DAT", directory[] = "C:\\WINDOWS\\";
    char* alone[] = {command};
    char* listing[] = {command, directory};
    for (int run = 0; run < 2; run++) {
        int result = run == 0 ? RunDump(1, alone) : RunDump(2, listing);
        if (result != ExitDone && result != ExitFailed && result != ExitUsage)
            abort();
    }
    return 0;
}
