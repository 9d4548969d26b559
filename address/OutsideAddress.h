// Addresses outside the program that it hands to the desktop: web pages (http, https)
// and mail ("mailto:"). Which of them may be handed on is decided here, once, for every
// place that does it: the help's links, the help file's build tool and the shell call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::string_view MailScheme = "mailto:";

// The length of the scheme ("http://", "https://", "mailto:", in any case) `address`
// starts with; 0 if it starts with none of them.
std::size_t OutsideSchemeLength(std::string_view address);

// Whether `address` starts with "mailto:", in any case.
bool IsMailAddress(std::string_view address);

// A mail address's first recipient (`address` without its scheme): what follows the
// scheme up to its fields ("?"), its fragment ("#") or a second recipient (",", also as
// "%2C").
std::string_view MailRecipient(std::string_view address);

// The value of a mail address's first "subject" field (`address` without its scheme),
// or empty.
std::string_view MailSubject(std::string_view address);

// Why an address may not be handed to the desktop. A web address (http, https) may be;
// a mail address only as "mailto:", one recipient that is one address once decoded, and
// at most a subject field: anything else is refused, not repaired.
enum class TAddressFault {
    None,
    NotWebOrMail,        // another scheme, or nothing after it
    NotOneAddress,       // no "@" or more than one, a separator, a character no address
                         // has, or fields besides the subject
    ReservedEscape,      // a percent-escape in the recipient for anything but a letter, a
                         // digit or "-._~" (such as "%3F", "%3B", "%25"), or a broken one
    ControlCharacter,    // a control character in the recipient or the subject, written
                         // or percent-escaped
    SubjectQuestionMark, // a second "?", inside the subject
};
TAddressFault OutsideAddressFault(std::string_view address);

// The fault in words, for the build tool's messages; empty for None.
std::string DescribeAddressFault(TAddressFault fault);
