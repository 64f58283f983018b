/*
 * Builds crash-dump text with fixed buffers only. UtcOffsets::local fills an offset table before
 * any crash, and offsetAt reads it without calling the time-zone functions. formatDumpTime turns a
 * UTC time plus that offset into the 14-digit file-name time. The append functions extend a
 * caller's NUL-terminated buffer, never writing past its capacity.
 */
#include "crashdump/CrashText.h"

#include <csignal>
#include <ctime>

namespace CrashText {

void UtcOffsets::append(std::int64_t p_since, std::int32_t p_offset) noexcept
{
    // Entries past capacity are dropped, so the last entry kept stays in force for all later
    // times.
    if (m_count < capacity) {
        m_since[m_count] = p_since;
        m_offset[m_count] = p_offset;
        ++m_count;
    }
}

UtcOffsets UtcOffsets::local(std::int64_t p_from, std::int64_t p_span)
{
    // localtime_r need not read TZ itself, so tzset picks up this process's zone before the
    // lookups.
    tzset();
    return build(p_from, p_span, [](std::int64_t p_utc) {
        const std::time_t time = std::time_t(p_utc);
        std::tm local{};
        // A time that localtime_r cannot convert counts as offset 0.
        return localtime_r(&time, &local) ? std::int32_t(local.tm_gmtoff) : 0;
    });
}

std::int32_t UtcOffsets::offsetAt(std::int64_t p_utc) const noexcept
{
    if (m_count == 0)
        return 0;
    // Searches back from the newest entry and stops at index 0. With entries since 100 and 500,
    // time 300 gives the first offset and 600 the second.
    int i = m_count - 1;
    while (i > 0 && m_since[i] > p_utc)
        --i;
    return m_offset[i];
}

namespace {
void twoDigits(char* p_out, int p_value) noexcept
{
    p_out[0] = char('0' + p_value / 10);
    p_out[1] = char('0' + p_value % 10);
}

// Floor division, also for times before 1970.
std::int64_t floorDiv(std::int64_t p_a, std::int64_t p_b) noexcept
{
    // Takes one off where truncation rounded a negative quotient up. floorDiv(-1, 86400) is -1, so
    // one second before 1970 becomes 23:59:59 of the day before.
    return p_a / p_b - ((p_a % p_b != 0) && ((p_a < 0) != (p_b < 0)));
}
} // namespace

void formatDumpTime(std::int64_t p_seconds, char* p_out) noexcept
{
    const std::int64_t days = floorDiv(p_seconds, 86400);
    const std::int64_t secondOfDay = p_seconds - days * 86400;
    // Civil date of a day count (proleptic Gregorian calendar), in 400-year eras that start on
    // 1 March, so that the leap day is the last day of a year.
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    // shiftedMonth counts from March, so 10 and 11 are January and February, which belong to the
    // next civil year (the + 1 below).
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 0)
        year = 0;
    if (year > 9999)
        year = 9999;

    // p_seconds 0 gives "01011970000000".
    twoDigits(p_out, day);
    twoDigits(p_out + 2, month);
    twoDigits(p_out + 4, int(year / 100));
    twoDigits(p_out + 6, int(year % 100));
    twoDigits(p_out + 8, int(secondOfDay / 3600));
    twoDigits(p_out + 10, int(secondOfDay / 60 % 60));
    twoDigits(p_out + 12, int(secondOfDay % 60));
    p_out[14] = '\0';
}

std::size_t append(char* p_buffer, std::size_t p_capacity, const char* p_text) noexcept
{
    std::size_t length = 0;
    // Reads no further than p_capacity, so a buffer without a NUL inside it is left unchanged.
    while (length < p_capacity && p_buffer[length] != '\0')
        ++length;
    // One place stays free for the NUL. With capacity 8, "abc" plus "defgh" gives "abcdefg" and
    // length 7.
    while (*p_text != '\0' && length + 1 < p_capacity)
        p_buffer[length++] = *p_text++;
    if (length < p_capacity)
        p_buffer[length] = '\0';
    return length;
}

std::size_t appendDecimal(char* p_buffer, std::size_t p_capacity, std::int64_t p_value) noexcept
{
    char digits[24];
    int position = int(sizeof digits) - 1;
    digits[position] = '\0';
    // Negative numbers are built from the negative side, which also holds the smallest value.
    const bool negative = p_value < 0;
    do {
        const int digit = int(p_value % 10);
        // A negative value leaves a negative remainder, which is negated digit by digit. -105
        // gives 5, 0, 1 and then the sign.
        digits[--position] = char('0' + (negative ? -digit : digit));
        p_value /= 10;
    } while (p_value != 0);
    if (negative)
        digits[--position] = '-';
    return append(p_buffer, p_capacity, digits + position);
}

std::size_t appendHex(char* p_buffer, std::size_t p_capacity, std::uintptr_t p_value) noexcept
{
    char digits[2 + 2 * sizeof(std::uintptr_t) + 1];
    digits[0] = '0';
    digits[1] = 'x';
    // Fixed width with leading zeros; with 8-byte values, 255 gives 0x00000000000000ff.
    const int count = int(2 * sizeof(std::uintptr_t));
    for (int i = 0; i < count; ++i) {
        const unsigned nibble = unsigned(p_value >> (4 * (count - 1 - i))) & 0xFu;
        digits[2 + i] = "0123456789abcdef"[nibble];
    }
    digits[2 + count] = '\0';
    return append(p_buffer, p_capacity, digits);
}

const char* signalName(int p_signal) noexcept
{
    switch (p_signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

} // namespace CrashText
