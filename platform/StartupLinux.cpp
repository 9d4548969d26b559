// The start-up's set-up on Linux: fontconfig read on a thread of its own, one heap for
// all threads (glibc), and no fonts carried beside the program (the system's packages
// provide them).
#include "Startup.h"

#include <system_error>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef ORVENNA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

TFontSetup::TFontSetup() {
#ifdef ORVENNA_HAVE_FONTCONFIG
    try {
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to be had: Qt sets the fonts up when it needs them.
    }
#endif
}

TFontSetup::~TFontSetup() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ShareOneHeap() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

void AddCarriedFonts() {}
