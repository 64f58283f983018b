#pragma once

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

// Marks hand-overs between threads that go through Qt's event queue (queued signals, queued
// invocations, the join of a QThread), for ThreadSanitizer. Qt is not instrumented, so the checker
// cannot see that what a thread did before posting an event happens before the event is handled
// on the receiving thread. The sending side calls handOver() before it emits or posts; the
// receiving side calls takeOver() when the event arrives (the processing modules do so for every
// event they receive; a consumer of their results does so in its slot). One token serves every
// hand-over: the checker then assumes slightly more ordering than there is, never less.
//
// Without -fsanitize=thread both do nothing.
namespace ThreadHandOver {

#if defined(__SANITIZE_THREAD__)
inline char token;
inline void handOver()
{
    __tsan_release(&token);
}
inline void takeOver()
{
    __tsan_acquire(&token);
}
#else
inline void handOver() {}
inline void takeOver() {}
#endif

} // namespace ThreadHandOver
