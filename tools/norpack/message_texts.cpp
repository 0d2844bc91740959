// Pieces of norpack's messages.

#include "message_texts.h"

#include <stdio.h>

std::string NumberText(uint64_t value)
{
    char text[24];
    snprintf(text, sizeof text, "%llu", (unsigned long long)value);
    return text;
}

std::string ErrorText(int32_t code)
{
    switch (code) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 5: return "access denied";
    case 38: return "ends too early";
    default: return "error " + NumberText((uint32_t)code);
    }
}
