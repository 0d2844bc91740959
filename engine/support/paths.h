// Path and bounded-buffer helpers. A path holds at most 259 characters in a 260-byte buffer;
// a directory that gets a file name appended ends with a backslash.
#pragma once

#include <stddef.h>

enum { MaxPath = 260 };    // buffer size of a path, terminator included
enum { MaxExtension = 4 }; // ".EXT": a longer "extension" stays part of the name

// buffer needs room for one more character.
char* AddBackslash(char* path);
// Keeps the backslash of a drive root such as "C:\".
char* RemoveBackslash(char* path);

// SplitPath result flags.
enum {
    SplitHasExtension = 1,
    SplitHasName = 2,
    SplitHasDirectory = 4,
    SplitHasWildcards = 8,
};
// dir and name receive MaxPath bytes, ext MaxExtension + 1; each may be null.
int SplitPath(const char* path, char* dir, char* name, char* ext);

// Copies min(count, size - 1) bytes, embedded zeros included, then terminates.
char* CopyCount(char* dest, const char* source, size_t count, size_t size);
// Copies what fits in size bytes; a cut text ends in " ...". size is at least 5.
char* CopyWithEllipsis(char* dest, size_t size, const char* source);
