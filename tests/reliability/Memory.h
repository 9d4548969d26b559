// Memory in use by the process, for tests that look for growth.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <cstddef>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define ORVENNA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVENNA_ASAN 1
#endif
#endif
#ifdef ORVENNA_ASAN
// The sanitizer's count of bytes allocated and not yet freed (from its public
// interface, sanitizer/allocator_interface.h, which GCC does not install).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace orvenna_test {

// Bytes the program holds from the allocator now. glibc's count of allocated bytes,
// in its arenas and in chunks of their own mapping, moves only with what the program
// allocates and frees, unlike the resident size, which also follows the pages the
// allocator keeps or returns and the pages of libraries first touched. Under the
// address sanitizer, whose allocator replaces glibc's, it is the sanitizer's own count.
inline std::size_t MemoryInUse() {
#ifdef ORVENNA_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The same once the events posted so far have run and the objects left for deletion
// are gone, as they would be at the next turn of the program's message loop.
inline std::size_t SettledMemoryInUse() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return MemoryInUse();
}

} // namespace orvenna_test
