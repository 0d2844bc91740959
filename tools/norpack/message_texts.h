// Pieces of norpack's messages, shared by its commands.
#pragma once

#include <stdint.h>

#include <string>

std::string NumberText(uint64_t value);
// A Win32 error code (as the kit's streams keep it) in words with its number after them:
// "file not found, error 2"; "failed, error 1117" for a code without words of its own.
std::string ErrorText(int32_t code);
// Text from a file (an archive's title and names, a snapshot's names, a dump's strings) as
// it may go to a terminal: the control characters (0x00-0x1F, 0x7F, 0x80-0x9F) written as
// \xNN, so that a crafted file cannot send escape sequences. null gives "".
std::string PrintableText(const char* text);
std::string PrintableText(const std::string& text);
// A string that the kit's stream readers gave (null for an empty one), taken over: its text,
// and the string released.
std::string TakeStreamText(char* text);
