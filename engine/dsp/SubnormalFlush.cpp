#include "SubnormalFlush.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define VELMIRA_HAS_MXCSR 1
#include <xmmintrin.h>
#endif

namespace SignalProcessingToolbox {

#ifdef VELMIRA_HAS_MXCSR
namespace {
// MXCSR bits: flush to zero (15) and denormals are zero (6). Every x86-64 processor has both.
constexpr unsigned flushToZero = 0x8000;
constexpr unsigned denormalsAreZero = 0x0040;
constexpr unsigned flushModes = flushToZero | denormalsAreZero;
} // namespace

ScopedSubnormalFlush::ScopedSubnormalFlush() : m_savedMode(_mm_getcsr())
{
    _mm_setcsr(m_savedMode | flushModes);
}

ScopedSubnormalFlush::~ScopedSubnormalFlush()
{
    // Only the two modes go back: exception flags raised meanwhile stay raised.
    _mm_setcsr((_mm_getcsr() & ~flushModes) | (m_savedMode & flushModes));
}

bool ScopedSubnormalFlush::isAvailable()
{
    return true;
}
#else
ScopedSubnormalFlush::ScopedSubnormalFlush() = default;

ScopedSubnormalFlush::~ScopedSubnormalFlush() = default;

bool ScopedSubnormalFlush::isAvailable()
{
    return false;
}
#endif

} // namespace SignalProcessingToolbox
