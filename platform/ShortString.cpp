/*
 * Converts between Windows-1251 bytes and Unicode one character at a time. Bytes below 0x80 map to
 * themselves, 0xC0 to 0xFF map to a contiguous run from U+0410, and 0x80 to 0xBF go through kHigh.
 * The reverse direction checks the same three ranges and gives '?' for anything else.
 */
#include "ShortString.h"

#include <QList>
#include <QStringView>

namespace {

// Code points of the bytes 0x80 to 0xBF; 0 marks the one byte (0x98) without a character.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

char16_t ToUnicode(unsigned char byte) {
    if (byte < 0x80) {
        return byte;
    }
    if (byte >= 0xC0) {
        // Example: 0xC5 gives 0x0410 + 5 = 0x0415.
        return char16_t(0x0410 + (byte - 0xC0)); // А..я in alphabetical order
    }
    const char16_t code = kHigh[byte - 0x80];
    // The byte without a character becomes U+FFFD, which converts back as '?'.
    return code != 0 ? code : u'\uFFFD';
}

char FromUnicode(char32_t code) {
    if (code < 0x80) {
        return char(code);
    }
    if (code >= 0x0410 && code <= 0x044F) {
        return char(0xC0 + (code - 0x0410));
    }
    // A linear search over the 64 entries, skipping the zero entry.
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] != 0 && kHigh[i] == code) {
            return char(0x80 + i);
        }
    }
    return '?';
}

} // namespace

QString Cp1251ToUnicode(std::string_view bytes) {
    QString text;
    // Each byte yields exactly one UTF-16 unit.
    text.reserve(qsizetype(bytes.size()));
    for (const char byte : bytes) {
        text.append(QChar(ToUnicode(static_cast<unsigned char>(byte))));
    }
    return text;
}

std::string UnicodeToCp1251(const QString& text) {
    std::string bytes;
    // Going through UCS-4 turns a surrogate pair into one code point, and so into one '?' rather
    // than two.
    for (const char32_t code : text.toUcs4()) {
        bytes.push_back(FromUnicode(code));
    }
    return bytes;
}
