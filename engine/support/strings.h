// Zero-terminated ANSI string helpers used throughout the engine instead of a string class.
// Only the 26 letters a-z are ever folded to upper case; no code-page aware folding anywhere.
#pragma once

#include <stddef.h>
#include <stdint.h>

size_t StrLength(const char* s);
char* StrEnd(const char* s);
char* StrMove(char* dest, const char* source, size_t count);   // overlap-safe either way
char* StrCopy(char* dest, const char* source);
char* StrCopyEnd(char* dest, const char* source);               // returns the new terminator
char* StrCopyMax(char* dest, const char* source, size_t max);   // dest holds max + 1 bytes
char* StrAppend(char* dest, const char* source);
char* StrAppendMax(char* dest, const char* source, size_t max); // dest holds max + 1 bytes

// Difference of the first differing bytes as unsigned values (folded for NoCase); 0 when equal.
int StrCompare(const char* a, const char* b);
int StrCompareNoCase(const char* a, const char* b);
int StrCompareMax(const char* a, const char* b, size_t max);

// The terminator takes part: searching for 0 finds it. Null when absent.
char* StrFindChar(const char* s, char c);
char* StrFindLastChar(const char* s, char c);
// Null when the pattern is empty or longer than s.
char* StrFindStr(const char* s, const char* pattern);
char* StrToUpper(char* s);

// Owned copies from the general allocator; null for a null or empty string.
char* StrDuplicate(const char* s);
void StrRelease(char* s);

// list: strings one after another, closed by an empty string. Compared without case.
bool InStringList(const char* s, const char* list);

// Decimal with thousands commas ("1,234,567"), plus " bytes" when withUnit.
// buffer needs FormatNumberSize bytes.
enum { FormatNumberSize = 24 };
char* FormatNumber(int32_t value, char* buffer, bool withUnit);

inline uint32_t MakeLong(uint16_t low, uint16_t high) { return low | (uint32_t)high << 16; }
inline uint32_t MakeColor(uint8_t red, uint8_t green, uint8_t blue)
{
    return red | (uint32_t)green << 8 | (uint32_t)blue << 16;
}
