// How the program is started on a Wayland desktop, shared by the Weston and sway cases.
#pragma once

#include <ostream>
#include <string>

namespace e2e {

enum class Platform {
    Chosen,  // as a desktop starts it: the program chooses (XWayland)
    Wayland, // with QT_QPA_PLATFORM=wayland: a native Wayland client
};

inline std::string ToString(Platform platform) {
    return platform == Platform::Chosen ? "Chosen" : "Wayland";
}

// How a test's name shows its platform.
inline void PrintTo(Platform platform, std::ostream* out) {
    *out << ToString(platform);
}

} // namespace e2e
