// String and number helpers (portable: no Win32, so host-side tools can share them).

#include "strings.h"

#include <string.h>

#include "memory.h"

// Measures, copies, compares, searches and formats zero-terminated byte strings on top of the
// string.h primitives. Case-blind comparison and upper-casing share one fold that changes only
// a-z, so they agree on which letters match. Copies and formatted numbers go into buffers the
// caller has sized; only duplicates come from the general allocator, and they go back through the
// matching release.
static inline unsigned char FoldCase(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? (unsigned char)(c - 'a' + 'A') : c;
}

size_t StrLength(const char* s)
{
    return strlen(s);
}

char* StrEnd(const char* s)
{
    return (char*)s + strlen(s);
}

char* StrMove(char* dest, const char* source, size_t count)
{
    memmove(dest, source, count);
    return dest;
}

char* StrCopy(char* dest, const char* source)
{
    // The + 1 carries the terminator along. Unlike in StrMove, the two areas must not overlap.
    return (char*)memcpy(dest, source, strlen(source) + 1);
}

char* StrCopyEnd(char* dest, const char* source)
{
    size_t length = strlen(source);
    memcpy(dest, source, length + 1);
    return dest + length;
}

char* StrCopyMax(char* dest, const char* source, size_t max)
{
    size_t length = 0;
    // The limit is tested first, so source needs no terminator within its first max bytes.
    while (length < max && source[length] != 0)
        length++;
    memcpy(dest, source, length);
    dest[length] = 0;
    return dest;
}

char* StrAppend(char* dest, const char* source)
{
    StrCopy(StrEnd(dest), source);
    return dest;
}

char* StrAppendMax(char* dest, const char* source, size_t max)
{
    size_t length = strlen(dest);
    // max bounds the whole result: with max 8 and "ABCDE" in dest, three more characters fit. A
    // dest already that long is left as it is.
    if (length < max)
        StrCopyMax(dest + length, source, max - length);
    return dest;
}

int StrCompare(const char* a, const char* b)
{
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    for (;; p++, q++) {
        if (*p != *q)
            return *p - *q;
        // Both bytes are equal here, so one zero test covers the end of both strings.
        if (*q == 0)
            return 0;
    }
}

int StrCompareNoCase(const char* a, const char* b)
{
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    for (;; p++, q++) {
        // Equal bytes need no folding: the scanner compares mostly names that are the same.
        if (*p == *q) {
            if (*p == 0)
                return 0;
            continue;
        }
        unsigned char x = FoldCase(*p);
        unsigned char y = FoldCase(*q);
        if (x != y)
            return x - y; // only 0 folds to 0: a string that ends first differs here
    }
}

int StrCompareMax(const char* a, const char* b, size_t max)
{
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    for (; max != 0; max--, p++, q++) {
        if (*p != *q)
            return *p - *q;
        if (*q == 0)
            break;
    }
    return 0;
}

char* StrFindChar(const char* s, char c)
{
    for (;; s++) {
        if (*s == c)
            return (char*)s;
        if (*s == 0)
            return nullptr;
    }
}

char* StrFindLastChar(const char* s, char c)
{
    const char* found = nullptr;
    for (;; s++) {
        if (*s == c)
            found = s;
        if (*s == 0)
            return (char*)found;
    }
}

char* StrFindStr(const char* s, const char* pattern)
{
    size_t patternLength = strlen(pattern);
    size_t length = strlen(s);
    if (patternLength == 0 || patternLength > length)
        return nullptr;
    // The length check above keeps this subtraction from wrapping, and the last start still leaves
    // room for a whole pattern inside s.
    for (size_t i = 0; i <= length - patternLength; i++) {
        if (s[i] == pattern[0] && memcmp(s + i + 1, pattern + 1, patternLength - 1) == 0)
            return (char*)s + i;
    }
    return nullptr;
}

char* StrToUpper(char* s)
{
    for (unsigned char* p = (unsigned char*)s; *p != 0; p++)
        *p = FoldCase(*p);
    return s;
}

char* StrDuplicate(const char* s)
{
    if (s == nullptr || *s == 0)
        return nullptr;
    size_t size = strlen(s) + 1;
    return (char*)memcpy(GeneralAllocate(size), s, size);
}

void StrRelease(char* s)
{
    // GeneralRelease goes by the allocator selected now, which must be the one in force when the
    // copy was made.
    if (s != nullptr)
        GeneralRelease(s);
}

bool InStringList(const char* s, const char* list)
{
    // Each step passes one string and its terminator. The empty string ends the loop, so an empty
    // s never matches.
    for (; *list != 0; list += strlen(list) + 1) {
        if (StrCompareNoCase(s, list) == 0)
            return true;
    }
    return false;
}

char* FormatNumber(int32_t value, char* buffer, bool withUnit)
{
    // Digits backwards from the units, a comma after every third one.
    char digits[FormatNumberSize];
    char* p = digits + sizeof(digits);
    // Negating as unsigned also works for -2147483648, whose magnitude does not fit int32_t.
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    int count = 0;
    // Testing at the end gives 0 its one digit. 1234567 yields 7, 6, 5, comma, 4, 3, 2, comma, 1,
    // which reads forwards as "1,234,567".
    do {
        if (count != 0 && count % 3 == 0)
            *--p = ',';
        *--p = (char)('0' + magnitude % 10);
        magnitude /= 10;
        count++;
    } while (magnitude != 0);
    if (value < 0)
        *--p = '-';

    // digits has no terminator, so the length comes from the pointers. The longest result,
    // "-2,147,483,648 bytes", takes 21 bytes with its terminator.
    size_t length = digits + sizeof(digits) - p;
    memcpy(buffer, p, length);
    buffer[length] = 0;
    if (withUnit)
        StrCopy(buffer + length, " bytes");
    return buffer;
}
