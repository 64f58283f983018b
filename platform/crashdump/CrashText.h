#pragma once

#include <cstddef>
#include <cstdint>

// Text building blocks of a crash dump. Every function here may run inside a signal handler:
// no allocation, no locks, no library call; results go into fixed buffers given by the caller.
namespace CrashText {

// Local time offsets from UTC over a span of time, looked up without the time-zone functions
// (which take locks and may read files). Built once, before any crash, from localtime_r.
class UtcOffsets
{
public:
    static constexpr int capacity = 32;

    // p_offsetAt gives the offset east of UTC, in seconds, in force at a UTC time (seconds since
    // 1970). The table holds the offset at p_from and every change up to p_from + p_span.
    template <typename OffsetAt>
    static UtcOffsets build(std::int64_t p_from, std::int64_t p_span, OffsetAt p_offsetAt);
    // The table of this process's time zone (the TZ variable, else the system's).
    static UtcOffsets local(std::int64_t p_from, std::int64_t p_span);

    // The offset in force at p_utc; before the table, its first offset; after it, its last.
    std::int32_t offsetAt(std::int64_t p_utc) const noexcept;
    int size() const noexcept { return m_count; }

private:
    void append(std::int64_t p_since, std::int32_t p_offset) noexcept;

    std::int64_t m_since[capacity] = {};
    std::int32_t m_offset[capacity] = {};
    int m_count = 0;
};

// Writes p_seconds (seconds since 1970 in local time, that is UTC plus the offset) as the 14
// digits "ddMMyyyyhhmmss" into p_out, followed by a NUL. p_out holds at least 15 characters.
void formatDumpTime(std::int64_t p_seconds, char* p_out) noexcept;

// Appends to a NUL-terminated text in a buffer of p_capacity characters; what does not fit is
// cut off. Return the new length.
std::size_t append(char* p_buffer, std::size_t p_capacity, const char* p_text) noexcept;
std::size_t appendDecimal(char* p_buffer, std::size_t p_capacity, std::int64_t p_value) noexcept;
// "0x" and 16 lower-case hexadecimal digits.
std::size_t appendHex(char* p_buffer, std::size_t p_capacity, std::uintptr_t p_value) noexcept;

// "SIGSEGV" and so on for the signals that end in a dump; "signal" for others.
const char* signalName(int p_signal) noexcept;

// ------------------------------------------------------------------------------------------

template <typename OffsetAt>
UtcOffsets UtcOffsets::build(std::int64_t p_from, std::int64_t p_span, OffsetAt p_offsetAt)
{
    UtcOffsets table;
    std::int32_t current = p_offsetAt(p_from);
    table.append(p_from, current);
    // Offsets change on whole quarter hours at most once in a few weeks: step by the hour, and
    // find the exact second of each change by halving.
    constexpr std::int64_t step = 3600;
    for (std::int64_t t = p_from + step; t <= p_from + p_span && table.m_count < capacity; t += step) {
        const std::int32_t offset = p_offsetAt(t);
        if (offset == current)
            continue;
        std::int64_t before = t - step; // has the old offset
        std::int64_t after = t;         // has the new one
        while (after - before > 1) {
            const std::int64_t middle = before + (after - before) / 2;
            if (p_offsetAt(middle) == current)
                before = middle;
            else
                after = middle;
        }
        current = p_offsetAt(after);
        table.append(after, current);
    }
    return table;
}

} // namespace CrashText
