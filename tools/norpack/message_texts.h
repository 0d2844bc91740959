// Pieces of norpack's messages, shared by its commands.
#pragma once

#include <stdint.h>

#include <string>

std::string NumberText(uint64_t value);
// A Win32 error code (as the kit's streams keep it) as a phrase: "file not found", "error 32".
std::string ErrorText(int32_t code);
