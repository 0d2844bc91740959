// Texts of the string table and their numbered placeholders ("%s2 ... %s1").
#pragma once

#include <stddef.h>
#include <windows.h>

// A message is a string-table id (high 16 bits zero) or a pointer to a text.
typedef const char* MessageRef;
inline MessageRef TextId(UINT id) { return MAKEINTRESOURCEA(id); }
inline bool IsTextId(MessageRef message) { return ((ULONG_PTR)message >> 16) == 0; }
inline UINT IdOfText(MessageRef message) { return (UINT)(ULONG_PTR)message; }

// One argument of a placeholder: an integer for %d, %i, %u, %x, %X, %c and their long forms,
// a pointer to a zero-terminated string for %s. Pointer-sized, as the formatter reads them.
typedef ULONG_PTR MessageArg;

enum { MaxMessageText = 1024 }; // characters of a loaded text and of a formatted result

// LoadString into buffer, cut to size - 1 characters; a missing id gives "". Returns buffer.
char* LoadText(UINT id, char* buffer, int size);
// A copy of the text from the general allocator (StrRelease), null when missing or empty.
char* LoadTextCopy(UINT id);

// Expands the message's placeholders with the arguments into destination (at most size - 1
// characters and a terminator). A digit right after a placeholder picks its argument: with
// "%s2 %s1" the second argument comes first. Returns the formatter's count of the whole
// expansion, before it was cut to size.
int FormatMessageText(char* destination, size_t size, MessageRef message,
                      const MessageArg* arguments);

// Loads string 20000 ("Unknown") for the process's life: the product name when the
// installation archive names none.
void StartUiKit();
const char* DefaultProductName();
