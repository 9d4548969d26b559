// Text the program takes from a file or an address: well-formed UTF-8 with no control
// character that could change how it shows.
#pragma once

#include <string_view>

// Whether text is well-formed UTF-8 free of control characters; line breaks and tabs
// are allowed only when multiline is set.
bool IsCleanText(std::string_view text, bool multiline);
