// norpack: builds installation archives from a manifest and looks into them.

#include <stdio.h>
#include <string.h>

#include "commands.h"

// Picks a command by the first argument and hands it the rest of the command line; what the
// command returns becomes the exit code. Help that was asked for goes to stdout with ExitDone,
// while a missing or unknown command puts the same text on stderr with ExitUsage. A new command
// needs both a row in kCommands and its lines in kUsage.
static const char kUsage[] =
    "usage: norpack COMMAND ...\n"
    "  build MANIFEST [-o FOLDER] [--volume-size SIZE] [--level best|fast] [--quiet]\n"
    "        writes SETUP.I01 ... SETUP.IRF into FOLDER (default: the current folder);\n"
    "        SIZE: bytes, nK (n x 1024 bytes), or a floppy disk: 360K, 720K, 1.2M, 1.44M,\n"
    "        2.88M (in either case)\n"
    "  list ARCHIVE            the entries, with totals\n"
    "  verify ARCHIVE          checks every volume, entry and block\n"
    "  extract ARCHIVE FOLDER  writes every file under FOLDER by destination\n"
    "  dump FILE               the header and index of a resource file or archive volume\n"
    "  dump NORVO.FIT|CHMSYSST.DAT [DIR]\n"
    "                          the snapshot's tree, sections and counts; DIR (C:\\WINDOWS\\)\n"
    "                          lists that directory's entries\n"
    "  dump PTBUGn.PTD [MAP]   a debug dump's entries, decoded; with the program's symbol\n"
    "                          map (symbols/KOVRIN.map of the build) its code addresses\n"
    "                          as functions\n"
    "ARCHIVE is SETUP.I01 or the folder that holds it.\n";

int main(int argc, char** argv)
{
    static const struct {
        const char* Name;
        int (*Run)(int argc, char** argv);
    } kCommands[] = {{"build", RunBuild}, {"list", RunList}, {"verify", RunVerify},
                     {"extract", RunExtract}, {"dump", RunDump}};
    if (argc >= 2 && (strcmp(argv[1], "help") == 0 || strcmp(argv[1], "--help") == 0)) {
        fputs(kUsage, stdout);
        return ExitDone;
    }
    // Names must match whole and in case. The command sees only its own arguments: for "norpack
    // list X", argc is 3 and RunList gets 1, with X as argv[0].
    for (const auto& command : kCommands)
        if (argc >= 2 && strcmp(argv[1], command.Name) == 0)
            return command.Run(argc - 2, argv + 2);
    fputs(kUsage, stderr);
    return ExitUsage;
}
