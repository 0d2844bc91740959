// The subcommands of norpack. Each takes the arguments after its name, prints what it found
// on stdout and its failures on stderr, and returns the exit code: 0 done, 1 failed (a
// damaged archive, a missing file ...), 2 wrong arguments.
#pragma once

#include <stdint.h>

#include <string>

enum { ExitDone = 0, ExitFailed = 1, ExitUsage = 2 };

int RunBuild(int argc, char** argv);
int RunList(int argc, char** argv);
int RunVerify(int argc, char** argv);
int RunExtract(int argc, char** argv);
int RunDump(int argc, char** argv);

// "1.44M", "720K", "1457664", "64K": bytes. False with *problem for anything else, for a
// size past 2 GB - 1 (the largest a volume can be) and for one too small for a volume's
// header, trailer and a directory.
bool ParseVolumeSize(const char* text, uint32_t* size, std::string* problem);
