// The five figures as the program draws them, for checks on the screen's pixels: their
// kinds, their names and boxes at the start of a test (from the program's own table),
// and their titles as read back from the screen.
#pragma once

#include "Harness.h"

#include <string>
#include <vector>

namespace e2e {

inline constexpr int kSquare = 1, kTriangle = 2, kCircle = 3, kRectangle = 4, kZigzag = 5;
// For messages, by kind.
inline const char* const kKindNames[] = {"none",   "square",    "triangle",
                                         "circle", "rectangle", "zigzag"};

// The name the program gives a figure of this kind (1 to 5) at the start, in UTF-8.
std::string StartName(int kind);
// Its box at the start, in the client area's logical pixels; right and bottom exclusive.
Rect StartBox(int kind);
// The same for the five kinds in order.
std::vector<std::string> StartNames();
std::vector<Rect> StartBoxes();

// "(left,top)-(right,bottom)", for messages.
std::string Describe(const Rect& r);

// The device pixels that the logical rectangle's blocks cover at `scale`.
Rect DeviceRect(const Rect& logical, double scale);

// The titles as runs of ink below the figures, left to right, in the band of the client
// area (device pixels at `scale`): letters lie a pixel or two apart, titles further.
std::vector<Rect> TitleInk(const Image& band, Rgb ink, double scale = 1);

// What is wrong with the titles under `boxes` (logical, left to right), which should
// read `texts` in the window's font as Qt draws it at `scale` (not an enlarged picture of
// smaller text), each centred below its box within its text cell; empty if nothing.
std::string TitleProblem(const Image& band, const std::vector<Rect>& boxes,
                         const std::vector<std::string>& texts, Rgb ink, double scale = 1);

} // namespace e2e
