// MS-DOS date-times (local time; date in the high 16 bits, time in the low 16 bits, seconds
// in steps of two) to and from the C library's broken-down time.
#pragma once

#include <stdint.h>
#include <time.h>

// Times before 1980 become 1980-01-01 00:00:00 and times after 2107 the last second of 2107,
// the range the format holds; odd seconds round down.
uint32_t DosDateTimeFromTm(const struct tm& local);
// False for a value that names no time (month 0 or 13, February 30, hour 24 ...).
bool TmFromDosDateTime(uint32_t dosDateTime, struct tm* local);

enum { DosTimeTextSize = 20 };
// "1998-07-14 12:30:08", or "invalid date" for a value that names no time.
const char* FormatDosDateTime(uint32_t dosDateTime, char* text);
