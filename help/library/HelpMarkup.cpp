#include "HelpMarkup.h"

#include "HelpFormat.h"

#include <algorithm>

namespace {

bool IsBlank(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

void Join(std::string& text, std::string_view line) {
    line = Trim(line);
    if (line.empty()) {
        return;
    }
    if (!text.empty()) {
        text += ' ';
    }
    text += line;
}

void AddText(std::vector<THelpSpan>& spans, std::string_view text) {
    if (text.empty()) {
        return;
    }
    if (!spans.empty() && spans.back().Target.empty()) {
        spans.back().Text += text;
    } else {
        spans.push_back(THelpSpan{std::string(text), {}});
    }
}

// Splits a block's joined text into plain text and "[text](target)" links.
std::vector<THelpSpan> ParseSpans(std::string_view text) {
    std::vector<THelpSpan> spans;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto open = text.find('[', at);
        if (open == std::string_view::npos) {
            break;
        }
        const auto close = text.find(']', open + 1);
        const auto nested = text.find('[', open + 1);
        const bool hasTarget = close != std::string_view::npos && close + 1 < text.size() &&
                               text[close + 1] == '(' && (nested > close);
        const auto end = hasTarget ? text.find(')', close + 2) : std::string_view::npos;
        if (end == std::string_view::npos) {
            AddText(spans, text.substr(at, open + 1 - at));
            at = open + 1;
            continue;
        }
        const std::string_view label = text.substr(open + 1, close - open - 1);
        const std::string_view target = text.substr(close + 2, end - close - 2);
        const bool spaced = target.find_first_of(" \t") != std::string_view::npos;
        if (label.empty() || target.empty() || spaced) {
            AddText(spans, text.substr(at, open + 1 - at));
            at = open + 1;
            continue;
        }
        AddText(spans, text.substr(at, open - at));
        spans.push_back(THelpSpan{std::string(label), std::string(target)});
        at = end + 1;
    }
    AddText(spans, text.substr(std::min(at, text.size())));
    return spans;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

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

// The length of a numbered item's mark ("12. "), or 0 if the line has none.
std::size_t NumberMark(std::string_view line) {
    std::size_t digits = 0;
    while (digits < line.size() && digits < 3 && line[digits] >= '0' && line[digits] <= '9') {
        ++digits;
    }
    return digits > 0 && line.substr(digits, 2) == ". " ? digits + 2 : 0;
}

class TBlockBuilder {
  public:
    void Line(std::string_view line) {
        const std::string_view trimmed = Trim(line);
        if (StartsWith(trimmed, "## ")) {
            Flush();
            kind_ = THelpBlockKind::Heading;
            Join(text_, trimmed.substr(3));
            End();
        } else if (StartsWith(trimmed, "- ")) {
            Flush();
            kind_ = THelpBlockKind::ListItem;
            Join(text_, trimmed.substr(2));
        } else if (const std::size_t mark = NumberMark(trimmed)) {
            Flush();
            kind_ = THelpBlockKind::NumberedItem;
            Join(text_, trimmed.substr(mark));
        } else {
            Join(text_, trimmed);
        }
    }

    void End() {
        Flush();
        kind_ = THelpBlockKind::Paragraph;
    }

    std::vector<THelpBlock> Blocks() && { return std::move(blocks_); }

  private:
    void Flush() {
        if (!text_.empty()) {
            blocks_.push_back(THelpBlock{kind_, ParseSpans(text_)});
        }
        text_.clear();
    }

    std::vector<THelpBlock> blocks_;
    THelpBlockKind kind_ = THelpBlockKind::Paragraph;
    std::string text_;
};

void AppendEscaped(std::string& html, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '"':
            html += "&quot;";
            break;
        case '\'':
            html += "&#39;";
            break;
        default:
            html += c;
        }
    }
}

void AppendSpans(std::string& html, const std::vector<THelpSpan>& spans) {
    for (const THelpSpan& span : spans) {
        const THelpTarget target =
            span.Target.empty() ? THelpTarget{} : ClassifyHelpTarget(span.Target);
        if (target.Kind == THelpTargetKind::Unknown) {
            AppendEscaped(html, span.Text);
            continue;
        }
        html += "<a href=\"";
        if (target.Kind == THelpTargetKind::Topic) {
            html += HelpTopicScheme;
            html += ':';
            html += std::to_string(target.Topic);
        } else {
            AppendEscaped(html, HelpLinkAddress(span.Target));
        }
        html += "\">";
        AppendEscaped(html, span.Text);
        html += "</a>";
    }
}

constexpr std::string_view MailScheme = "mailto:";

// The addresses the program hands to the desktop: web pages and mail.
constexpr std::string_view OutsideSchemes[] = {"http://", "https://", MailScheme};

// The length of the scheme `address` starts with, if it is one of OutsideSchemes; else 0.
std::size_t OutsideSchemeLength(std::string_view address) {
    for (const std::string_view scheme : OutsideSchemes) {
        if (StartsWithNoCase(address, scheme)) {
            return scheme.size();
        }
    }
    return 0;
}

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
            at += 2;
            if (IsControl(c)) {
                return TAddressFault::ControlCharacter;
            }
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
    if (at == std::string::npos || at == 0 || at + 1 == decoded.size() ||
        decoded.find('@', at + 1) != std::string::npos) {
        return TAddressFault::NotOneAddress;
    }
    const std::string_view domain = std::string_view(decoded).substr(at + 1);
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
    return IsCleanHelpText(decoded, false) ? TAddressFault::None : TAddressFault::ControlCharacter;
}

// A mail link's first recipient: what follows the scheme up to its fields ("?"), its
// fragment ("#") or a second recipient (",", also as "%2C").
std::string_view MailRecipient(std::string_view address) {
    std::string_view recipient = address.substr(0, address.find_first_of("?#,"));
    for (std::size_t at = 0; at + 3 <= recipient.size(); ++at) {
        if (StartsWithNoCase(recipient.substr(at), "%2c")) {
            return recipient.substr(0, at);
        }
    }
    return recipient;
}

// The value of a mail link's first "subject" field, or empty.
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
        rest.remove_prefix(std::min(rest.size(), field.size() + 1));
    }
    return {};
}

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

std::string_view Trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::vector<THelpBlock> ParseHelpMarkup(std::string_view body) {
    TBlockBuilder builder;
    while (!body.empty()) {
        const auto end = body.find('\n');
        const std::string_view line = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);
        if (IsBlank(line)) {
            builder.End();
        } else {
            builder.Line(line);
        }
    }
    builder.End();
    return std::move(builder).Blocks();
}

THelpTarget ClassifyHelpTarget(std::string_view target) {
    if (!target.empty() && target.size() <= 9 &&
        std::all_of(target.begin(), target.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const std::int64_t topic = std::stoll(std::string(target));
        if (topic > 0) {
            return {THelpTargetKind::Topic, topic};
        }
        return {};
    }
    const std::size_t prefix = OutsideSchemeLength(target);
    const std::string_view rest = target.substr(prefix);
    const bool printable = std::all_of(rest.begin(), rest.end(), [](char c) {
        return c > ' ' && c < 0x7F && c != '"' && c != '<' && c != '>' && c != '\\' && c != '`';
    });
    const bool mail = StartsWithNoCase(target, MailScheme);
    if (prefix == 0 || rest.empty() || !printable || (mail && MailRecipient(rest).empty())) {
        return {};
    }
    return {THelpTargetKind::Outside, 0};
}

std::string HelpLinkAddress(std::string_view target) {
    if (ClassifyHelpTarget(target).Kind != THelpTargetKind::Outside) {
        return {};
    }
    if (!StartsWithNoCase(target, MailScheme)) {
        return std::string(target);
    }
    const std::string_view address = target.substr(MailScheme.size());
    std::string mail = std::string(MailScheme) + std::string(MailRecipient(address));
    if (const std::string_view subject = MailSubject(address); !subject.empty()) {
        mail += "?subject=";
        mail += subject;
    }
    return mail;
}

TAddressFault OutsideAddressFault(std::string_view address) {
    const std::size_t prefix = OutsideSchemeLength(address);
    if (prefix == 0 || prefix == address.size()) {
        return TAddressFault::NotWebOrMail;
    }
    if (!StartsWithNoCase(address, MailScheme)) {
        return TAddressFault::None;
    }
    const std::string_view rest = address.substr(prefix);
    const auto fields = rest.find('?');
    if (const TAddressFault fault = RecipientFault(rest.substr(0, fields));
        fault != TAddressFault::None || fields == std::string_view::npos) {
        return fault;
    }
    constexpr std::string_view Subject = "subject=";
    const std::string_view field = rest.substr(fields + 1);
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
    return {};
}

std::string HelpBoundExceeded(std::string_view body) {
    using namespace HelpFormat;
    if (body.size() > std::size_t(MaxBodyBytes)) {
        return "the text is longer than " + std::to_string(MaxBodyBytes) + " bytes";
    }
    std::size_t word = 0;
    for (const char c : body) {
        word = c == ' ' || c == '\t' || c == '\n' || c == '\r' ? 0 : word + 1;
        if (word > std::size_t(MaxWordBytes)) {
            return "a word is longer than " + std::to_string(MaxWordBytes) + " bytes";
        }
    }
    const std::vector<THelpBlock> blocks = ParseHelpMarkup(body);
    if (blocks.size() > std::size_t(MaxBlocks)) {
        return "there are more than " + std::to_string(MaxBlocks) +
               " paragraphs, headings and list items";
    }
    for (const THelpBlock& block : blocks) {
        std::size_t bytes = 0;
        for (const THelpSpan& span : block.Spans) {
            bytes += span.Text.size();
        }
        if (bytes > std::size_t(MaxBlockBytes)) {
            return "a paragraph, heading or list item is longer than " +
                   std::to_string(MaxBlockBytes) + " bytes";
        }
    }
    return {};
}

std::string HelpTopicFault(std::string_view title, std::string_view body) {
    using namespace HelpFormat;
    if (title.empty()) {
        return "the title is empty";
    }
    if (title.size() > std::size_t(MaxTitleBytes)) {
        return "the title is too long: more than " + std::to_string(MaxTitleBytes) + " bytes";
    }
    if (!IsCleanHelpText(title, false)) {
        return "the title is not one line of clean UTF-8 text: a tab, a line break or another "
               "control character is not allowed in it";
    }
    if (body.size() > std::size_t(MaxBodyBytes)) {
        return "the text is longer than " + std::to_string(MaxBodyBytes) + " bytes";
    }
    if (!IsCleanHelpText(body, true)) {
        return "the text is not clean UTF-8 text";
    }
    return HelpBoundExceeded(body);
}

std::string RenderHelpHtml(std::string_view title, std::string_view body) {
    std::string html = "<h2>";
    AppendEscaped(html, Trim(title));
    html += "</h2>\n";
    const char* list = nullptr; // the tag of the list open now
    for (const THelpBlock& block : ParseHelpMarkup(body)) {
        const char* blockList = block.Kind == THelpBlockKind::ListItem       ? "ul"
                                : block.Kind == THelpBlockKind::NumberedItem ? "ol"
                                                                             : nullptr;
        if (list != blockList) {
            if (list) {
                html += std::string("</") + list + ">\n";
            }
            if (blockList) {
                html += std::string("<") + blockList + ">\n";
            }
            list = blockList;
        }
        const char* tag = blockList ? "li" : block.Kind == THelpBlockKind::Heading ? "h3" : "p";
        html += std::string("<") + tag + ">";
        AppendSpans(html, block.Spans);
        html += std::string("</") + tag + ">\n";
    }
    if (list) {
        html += std::string("</") + list + ">\n";
    }
    return html;
}

bool IsCleanHelpText(std::string_view text, bool multiline) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const int length = SequenceLength(lead);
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
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + std::size_t(i)]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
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
