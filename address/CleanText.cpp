/*
 * Walks the text one UTF-8 sequence at a time, decoding each into a code point, and answers false
 * at the first malformed sequence or forbidden control character.
 */
#include "CleanText.h"

#include <cstdint>

namespace {

// The length of the UTF-8 sequence that starts with byte `lead`, or 0 if none does.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

} // namespace

bool IsCleanText(std::string_view text, bool multiline) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const int length = SequenceLength(lead);
        // A lead byte that starts no sequence, or a sequence cut off by the text's end, fails
        // before any continuation byte is read.
        if (length == 0 || at + std::size_t(length) > text.size()) {
            return false;
        }
        if (length == 1) {
            const bool control = lead < 0x20 || lead == 0x7F;
            const bool allowed = multiline && (lead == '\n' || lead == '\t' || lead == '\r');
            if (control && !allowed) {
                return false;
            }
        }
        // 0x7F >> length keeps only the lead's payload bits: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + std::size_t(i)]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Two-byte overlongs never reach here, since leads 0xC0 and 0xC1 get length 0.
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        const bool c1Control = code >= 0x80 && code <= 0x9F;
        if (overlong || surrogate || code > 0x10FFFF || c1Control) {
            return false;
        }
        at += std::size_t(length);
    }
    return true;
}
