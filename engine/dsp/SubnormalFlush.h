#pragma once

namespace SignalProcessingToolbox {

// While it lives, the calling thread treats subnormal numbers (magnitudes below 2^-1022, about
// 2.2e-308) as zero: results that would be subnormal become zero (flush to zero) and subnormal
// operands are read as zero (denormals are zero). The previous mode comes back on destruction.
//
// Why: the A and C weighting filters have no guard term. When sound is followed by digital silence
// their state decays into subnormal numbers and then sticks there in a rounding limit cycle; every
// operation on such a number costs a micro-code assist, which makes the weighting about twenty
// times slower for as long as the silence lasts. Some band filters do the same (see below).
//
// Why the measured levels cannot change for any real signal: the mode only touches values below
// 2^-1022. Real input never is: the smallest non-zero sample of any capture format is 2^-31
// (integers) or about 1.4e-45 (32-bit float), and every filter output that such a sample reaches
// is of the same order. Such tiny values arise only in the tail of a filter that has been fed
// digital silence for seconds. Their squares underflow to zero either way, and as soon as a
// value of a real signal meets them in a sum, they are less than half a unit in its last place and
// round away without trace, flushed or not. A level can therefore differ only when the mean square
// of a whole block is itself subnormal, below about -3076 dB re full scale, which only such a
// silent tail produces; it then comes out as -inf, the level of digital silence.
//
// The band filters reach the subnormal range as well. Their alternating guard term keeps the first
// stage's memory far above it, but that stage has its zeros at the Nyquist frequency and so removes
// the term from what it passes on; the stages after it then decay in digital silence like the
// weighting filters. Measured after seconds of silence at 44100 Hz: every stage after the first of
// the 8 kHz band sits at subnormal values, and so does its output; after minutes, some middle
// stages of the 31.5 Hz band at 44100 and 96000 Hz. The reasoning above holds for them too: the
// band's mean square of silence is 0 either way (the squares of subnormal numbers underflow), and
// once sound returns the flushed state differs from the exact one by less than half a unit in the
// last place of any real value.
//
// Only x86 processors need this (their SSE unit handles subnormal numbers in micro-code). On other
// processors the object does nothing.
class ScopedSubnormalFlush
{
public:
    ScopedSubnormalFlush();
    ~ScopedSubnormalFlush();

    ScopedSubnormalFlush(const ScopedSubnormalFlush&) = delete;
    ScopedSubnormalFlush& operator=(const ScopedSubnormalFlush&) = delete;

    // Whether this build can flush subnormal numbers (x86 with SSE).
    static bool isAvailable();

private:
    unsigned m_savedMode = 0;
};

} // namespace SignalProcessingToolbox
