// Memory in use by the process, for tests that look for growth.
#pragma once

#include "Sanitizer.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstddef>
#include <malloc.h>

// The sanitizer's count of bytes allocated and not yet freed (from its public
// interface, sanitizer/allocator_interface.h, which GCC does not install); weak, so that
// a build without the sanitizer links without it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace orvenna_test {

// Bytes the program holds from the allocator now. glibc's count of allocated bytes,
// in its arenas and in chunks of their own mapping, moves only with what the program
// allocates and frees, unlike the resident size, which also follows the pages the
// allocator keeps or returns and the pages of libraries first touched. Under the
// address sanitizer, whose allocator replaces glibc's, it is the sanitizer's own count.
inline std::size_t MemoryInUse() {
    if constexpr (kSanitized) {
        return __sanitizer_get_current_allocated_bytes();
    }
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The same once the events posted so far have run and the objects left for deletion
// are gone, as they would be at the next turn of the program's message loop.
inline std::size_t SettledMemoryInUse() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return MemoryInUse();
}

} // namespace orvenna_test
