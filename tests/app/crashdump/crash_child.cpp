// Installs the program's crash handler and then fails in the way its argument names:
//   null-pointer   writes through a null pointer
//   abort          calls abort()
//   raise <n>      raises signal n
// Exits with 0 when it is still alive afterwards, 2 when the handler could not be installed.
#include "crashdump/CrashDump.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

// Not inlined, and exported, so that it shows in the dump's backtrace.
__attribute__((noinline)) void writeThroughNullPointer()
{
    volatile int* volatile pointer = nullptr;
    *pointer = 42;
}

int main(int argc, char** argv)
{
    // No core file from the tests.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    if (!CrashDump::install())
        return 2;
    if (argc >= 2 && std::strcmp(argv[1], "null-pointer") == 0)
        writeThroughNullPointer();
    else if (argc >= 2 && std::strcmp(argv[1], "abort") == 0)
        std::abort();
    else if (argc >= 3 && std::strcmp(argv[1], "raise") == 0)
        std::raise(std::atoi(argv[2]));
    return 0;
}
