/*
 * Decides whether an address may be handed on. OutsideAddressFault finds the scheme by a
 * case-folding prefix match and accepts any web address with something after its scheme. For a
 * mail address, it checks the part before the first "?" as one recipient and the rest as a lone
 * subject field, decoding percent-escapes in each. Each check returns the first fault it meets, so
 * only the earliest is reported. MailRecipient and MailSubject pick parts out of an address
 * without judging them.
 */
#include "OutsideAddress.h"

#include "CleanText.h"

#include <algorithm>

namespace {

// Only the text is folded to lower case, so every prefix passed in must already be lower case, as
// "%2c" and "subject=" are.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i];
        const char lower = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        if (lower != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The addresses the program hands to the desktop: web pages and mail.
constexpr std::string_view OutsideSchemes[] = {"http://", "https://", MailScheme};

bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

int HexDigit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// The byte the percent-escape at `text[at]` stands for, or -1 if it is broken.
int EscapedByte(std::string_view text, std::size_t at) {
    // Both hex digits must lie inside the text: "%4" at the end fails, while "%4A" gives 4 * 16 +
    // 10 = 74.
    if (at + 2 >= text.size()) {
        return -1;
    }
    const int high = HexDigit(text[at + 1]), low = HexDigit(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Whether a mail link's recipient, once decoded, is one address: a local part and a
// domain around its one "@", of the characters an address is written with, where a
// percent-escape may stand only for a letter, a digit or one of "-._~".
TAddressFault RecipientFault(std::string_view recipient) {
    std::string decoded;
    for (std::size_t at = 0; at < recipient.size(); ++at) {
        char c = recipient[at];
        if (c == '%') {
            const int byte = EscapedByte(recipient, at);
            if (byte < 0) {
                return TAddressFault::ReservedEscape;
            }
            c = char(byte);
            // Skips the two hex digits; the loop's own increment then steps past the last of them.
            at += 2;
            if (IsControl(c)) {
                return TAddressFault::ControlCharacter;
            }
            // An escape for "@", a separator or any byte above 0x7F is refused here, so the "@"
            // that splits the address must be written plainly.
            if (!IsAsciiLetterOrDigit(c) && c != '-' && c != '.' && c != '_' && c != '~') {
                return TAddressFault::ReservedEscape;
            }
        } else if (IsControl(c)) {
            return TAddressFault::ControlCharacter;
        } else if (!IsAsciiLetterOrDigit(c) && c != '@' &&
                   std::string_view(".!$'*+-/=^_{|}~").find(c) == std::string_view::npos) {
            return TAddressFault::NotOneAddress; // a separator, or no character of an address
        }
        decoded += c;
    }
    const auto at = decoded.find('@');
    // Exactly one "@", with at least one character on each side: "a%2Eb@host" decodes to
    // "a.b@host" and passes, while "@host", "a@" and "a@b@c" fail.
    if (at == std::string::npos || at == 0 || at + 1 == decoded.size() ||
        decoded.find('@', at + 1) != std::string::npos) {
        return TAddressFault::NotOneAddress;
    }
    const std::string_view domain = std::string_view(decoded).substr(at + 1);
    // The domain is not empty here, and may hold only letters, digits, "-" and ".".
    const bool hostName = std::all_of(domain.begin(), domain.end(), [](char c) {
        return IsAsciiLetterOrDigit(c) || c == '-' || c == '.';
    });
    return hostName ? TAddressFault::None : TAddressFault::NotOneAddress;
}

// Whether a mail link's subject is one line of text once decoded: no control character,
// no second "?" and no further field.
TAddressFault SubjectFault(std::string_view subject) {
    std::string decoded;
    for (std::size_t at = 0; at < subject.size(); ++at) {
        char c = subject[at];
        if (c == '?') {
            return TAddressFault::SubjectQuestionMark;
        }
        if (c == '&' || c == '#') {
            return TAddressFault::NotOneAddress; // a field or a fragment besides the subject
        }
        if (c == '%') {
            const int byte = EscapedByte(subject, at);
            if (byte < 0) {
                return TAddressFault::ReservedEscape;
            }
            c = char(byte);
            at += 2;
        }
        decoded += c;
    }
    // Decoded bytes must form UTF-8 with no control character, line breaks included; malformed
    // UTF-8 is reported as ControlCharacter too.
    return IsCleanText(decoded, false) ? TAddressFault::None : TAddressFault::ControlCharacter;
}

} // namespace

std::size_t OutsideSchemeLength(std::string_view address) {
    for (const std::string_view scheme : OutsideSchemes) {
        if (StartsWithNoCase(address, scheme)) {
            return scheme.size();
        }
    }
    return 0;
}

bool IsMailAddress(std::string_view address) {
    return StartsWithNoCase(address, MailScheme);
}

std::string_view MailRecipient(std::string_view address) {
    // Cut at the first "?", "#" or ",", then at any "%2C" in either case: "a@b%2Cc@d" gives "a@b".
    std::string_view recipient = address.substr(0, address.find_first_of("?#,"));
    for (std::size_t at = 0; at + 3 <= recipient.size(); ++at) {
        if (StartsWithNoCase(recipient.substr(at), "%2c")) {
            return recipient.substr(0, at);
        }
    }
    return recipient;
}

std::string_view MailSubject(std::string_view address) {
    const auto fields = address.find('?');
    if (fields == std::string_view::npos) {
        return {};
    }
    std::string_view rest = address.substr(fields + 1);
    rest = rest.substr(0, rest.find('#'));
    while (!rest.empty()) {
        const std::string_view field = rest.substr(0, rest.find('&'));
        if (StartsWithNoCase(field, "subject=")) {
            return field.substr(8);
        }
        // Drops the field and its "&"; the min stops at the end when the last field has none, so
        // the loop always ends.
        rest.remove_prefix(std::min(rest.size(), field.size() + 1));
    }
    return {};
}

TAddressFault OutsideAddressFault(std::string_view address) {
    const std::size_t prefix = OutsideSchemeLength(address);
    if (prefix == 0 || prefix == address.size()) {
        return TAddressFault::NotWebOrMail;
    }
    if (!StartsWithNoCase(address, MailScheme)) {
        // Web addresses need nothing beyond a known scheme and something after it.
        return TAddressFault::None;
    }
    const std::string_view rest = address.substr(prefix);
    const auto fields = rest.find('?');
    // With no "?", the recipient's verdict is the answer, None included.
    if (const TAddressFault fault = RecipientFault(rest.substr(0, fields));
        fault != TAddressFault::None || fields == std::string_view::npos) {
        return fault;
    }
    constexpr std::string_view Subject = "subject=";
    const std::string_view field = rest.substr(fields + 1);
    // The one field after "?" must be the subject: "mailto:a@b?cc=c" is NotOneAddress, and
    // "?subject=Hi&body=x" fails later on its "&".
    if (!StartsWithNoCase(field, Subject)) {
        return TAddressFault::NotOneAddress;
    }
    return SubjectFault(field.substr(Subject.size()));
}

std::string DescribeAddressFault(TAddressFault fault) {
    switch (fault) {
    case TAddressFault::None:
        break;
    case TAddressFault::NotWebOrMail:
        return "neither a web nor a mail address";
    case TAddressFault::NotOneAddress:
        return "not one mail address with at most a subject";
    case TAddressFault::ReservedEscape:
        return "a percent-escape in the address stands for a reserved character";
    case TAddressFault::ControlCharacter:
        return "a control character in the address or the subject";
    case TAddressFault::SubjectQuestionMark:
        return "a second \"?\" in the subject";
    }
    // None breaks out of the switch to here and gets the empty string.
    return {};
}
