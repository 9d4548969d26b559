// On Windows, Qt's headers declare the system's handle types (HWND, HINSTANCE, HMODULE)
// unless these names are already taken. The window layer gives them its own meaning
// (Windows.h: a window is a QWidget*), so on Windows this header comes first in every
// file that uses the layer (CMake passes it with -include), and marks the names taken.
#pragma once

#include <cstdint>

class QWidget;

using HWND = QWidget*;
using HINSTANCE = std::intptr_t;
using HMODULE = HINSTANCE;
#define HWND HWND
#define HINSTANCE HINSTANCE
#define HMODULE HMODULE
