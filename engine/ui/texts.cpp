// Loading string-table texts and expanding their numbered placeholders.

#include "texts.h"

#include <string.h>

#include "kit.h"
#include "resources/resource_ids.h"
#include "support/strings.h"

static char* g_defaultProductName;

char* LoadText(UINT id, char* buffer, int size)
{
    if (size <= 0)
        return buffer;
    buffer[0] = 0;
    LoadStringA(KitInstance(), id, buffer, size);
    return buffer;
}

char* LoadTextCopy(UINT id)
{
    char text[MaxMessageText + 1];
    return StrDuplicate(LoadText(id, text, sizeof(text)));
}

void StartUiKit()
{
    g_defaultProductName = LoadTextCopy(IDS_UNKNOWN);
}

const char* DefaultProductName()
{
    return g_defaultProductName != nullptr ? g_defaultProductName : "";
}

// Every placeholder takes at least three characters ("%s1"): the most a text can hold.
enum { MaxNumbered = MaxMessageText / 3 + 1 };

static bool InSet(char c, const char* set)
{
    return c != 0 && StrFindChar(set, c) != nullptr;
}

// Deletes the digits after the placeholders, noting in map[digit] the position (0, 1, ...)
// of the placeholder that carried it. Returns how many placeholders carried one, or 0 when a
// placeholder without a digit ended the scan (the text then keeps its plain order).
static int TakePlaceholderDigits(char* text, int map[10])
{
    int count = 0;
    char* p = text;
    for (;;) {
        p = StrFindChar(p, '%');
        if (p == nullptr)
            return count;
        p++;
        if (*p == 0)
            return count;
        if (*p == '%') {
            p++;
            continue;
        }
        while (InSet(*p, "-#.0123456789"))
            p++;
        char type = *p;
        if (type == 0)
            return count; // the text ends inside the placeholder
        p++;
        bool placeholder;
        if ((type == 'h' && InSet(*p, "cCsS")) || (type == 'l' && InSet(*p, "cCsSdiuxX"))) {
            p++;
            placeholder = true;
        } else {
            placeholder = InSet(type, "cCdisSuxX");
        }
        if (!placeholder)
            continue;
        if (*p < '0' || *p > '9')
            return 0;
        map[*p - '0'] = count++;
        memmove(p, p + 1, strlen(p + 1) + 1);
    }
}

int FormatMessageText(char* destination, size_t size, MessageRef message,
                      const MessageArg* arguments)
{
    char text[MaxMessageText + 1];
    if (IsTextId(message))
        LoadText(IdOfText(message), text, sizeof(text));
    else
        StrCopyMax(text, message, MaxMessageText);

    int map[10];
    for (int& entry : map)
        entry = -1;
    int count = TakePlaceholderDigits(text, map);

    // The k-th placeholder takes the argument whose number is the rank of its digit among
    // the digits used. A placeholder whose digit a later one took again gets 0.
    MessageArg reordered[MaxNumbered] = {};
    const MessageArg* used = arguments;
    if (count > 0) {
        int rank = 0;
        for (int digit = 0; digit < 10; digit++) {
            if (map[digit] >= 0)
                reordered[map[digit]] = arguments[rank++];
        }
        used = reordered;
    }

    char result[MaxMessageText + 1];
    result[0] = 0;
    result[MaxMessageText] = 0;
    int formatted = wvsprintfA(result, text, (va_list)(void*)used);
    if (size > 0)
        StrCopyMax(destination, result, size - 1);
    return formatted;
}
