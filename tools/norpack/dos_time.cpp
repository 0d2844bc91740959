// MS-DOS date-time conversions.

#include "dos_time.h"

#include <stdio.h>
#include <string.h>

// Packs a broken-down local time into one 32-bit value and unpacks it again, field by field with
// shifts. 1998-07-14 12:30:08 gives the date 18 << 9 | 7 << 5 | 14 = 0x24EE and the time 12 << 11
// | 30 << 5 | 4 = 0x63C4, together 0x24EE63C4. FormatDosDateTime goes through TmFromDosDateTime,
// so a value that fails its checks prints as words.
uint32_t DosDateTimeFromTm(const struct tm& local)
{
    int year = local.tm_year + 1900;
    if (year < 1980)
        return 1u << 21 | 1u << 16; // 1980-01-01 00:00:00
    if (year > 2107)
        return 127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u;
    uint32_t date = (uint32_t)(year - 1980) << 9 | (uint32_t)(local.tm_mon + 1) << 5
        | (uint32_t)local.tm_mday;
    // A leap second (tm_sec 60) stays inside its minute.
    int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
    // Without the cap at 59 a leap second would store 30, which TmFromDosDateTime refuses.
    uint32_t time = (uint32_t)local.tm_hour << 11 | (uint32_t)local.tm_min << 5
        | (uint32_t)(seconds / 2);
    return date << 16 | time;
}

bool TmFromDosDateTime(uint32_t dosDateTime, struct tm* local)
{
    memset(local, 0, sizeof *local);
    uint32_t date = dosDateTime >> 16, time = dosDateTime & 0xFFFF;
    int year = (int)(date >> 9) + 1980, month = (int)(date >> 5 & 15), day = (int)(date & 31);
    int hour = (int)(time >> 11), minute = (int)(time >> 5 & 63), twoSeconds = (int)(time & 31);
    // The bit fields hold more than a clock or calendar does: month up to 15, hour up to 31,
    // minute up to 63.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || twoSeconds > 29)
        return false;
    // February 30 or April 31 names no day either: Windows converts no such date.
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap))
        return false;
    local->tm_year = year - 1900;
    local->tm_mon = month - 1;
    local->tm_mday = day;
    local->tm_hour = hour;
    local->tm_min = minute;
    local->tm_sec = twoSeconds * 2;
    // Leaves it to mktime to work out daylight saving; the zero from memset would claim standard
    // time.
    local->tm_isdst = -1;
    return true;
}

const char* FormatDosDateTime(uint32_t dosDateTime, char* text)
{
    struct tm local;
    if (!TmFromDosDateTime(dosDateTime, &local)) {
        strcpy(text, "invalid date");
        return text;
    }
    // Room for any int, so no compiler doubts the fit; a valid value takes 19 characters.
    char full[80];
    snprintf(full, sizeof full, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    memcpy(text, full, DosTimeTextSize - 1);
    text[DosTimeTextSize - 1] = 0;
    return text;
}
