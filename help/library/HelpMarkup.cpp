/*
 * Parses a topic body line by line into blocks of spans, checks a topic against the bounds of
 * HelpFormat.h, and renders blocks as HTML. ParseHelpMarkup feeds each line to TBlockBuilder,
 * which joins a block's lines and, on each flush, splits the joined text into spans with
 * ParseSpans. HelpBoundExceeded and RenderHelpHtml both work from that parse. The renderer asks
 * ClassifyHelpTarget about each link, so a target it would not follow becomes plain text.
 */
#include "HelpMarkup.h"

#include "CleanText.h"
#include "HelpFormat.h"
#include "OutsideAddress.h"

#include <algorithm>

namespace {

// '\r' counts as blank, so a line holding only a CRLF ending still ends the block.
bool IsBlank(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Lines are trimmed and joined by a single blank, and an empty line adds nothing, so no leading or
// doubled blank appears.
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
    // Text that follows plain text extends that span, so neighbouring text stays one span; text
    // after a link starts a new span.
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
        // `nested` rejects a label that holds another '['. In "[a [b](1)" the first '[' stays
        // text, the scan resumes after it, and "[b](1)" becomes the link, with "[a " as the text
        // before it.
        const auto close = text.find(']', open + 1);
        const auto nested = text.find('[', open + 1);
        const bool hasTarget = close != std::string_view::npos && close + 1 < text.size() &&
                               text[close + 1] == '(' && (nested > close);
        const auto end = hasTarget ? text.find(')', close + 2) : std::string_view::npos;
        // Without a whole "](target)", the '[' is kept as text and scanning resumes just after it,
        // so a later '[' can still start a link.
        if (end == std::string_view::npos) {
            AddText(spans, text.substr(at, open + 1 - at));
            at = open + 1;
            continue;
        }
        const std::string_view label = text.substr(open + 1, close - open - 1);
        const std::string_view target = text.substr(close + 2, end - close - 2);
        const bool spaced = target.find_first_of(" \t") != std::string_view::npos;
        // The target ends at the first ')', so it cannot contain one. An empty label, an empty
        // target or a target with a blank or tab also leaves the '[' as text.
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

// The length of a numbered item's mark ("12. "), or 0 if the line has none.
std::size_t NumberMark(std::string_view line) {
    std::size_t digits = 0;
    // At most three digits: "1000. x" reads "100" followed by "0.", which is no mark, so the line
    // is text.
    while (digits < line.size() && digits < 3 && line[digits] >= '0' && line[digits] <= '9') {
        ++digits;
    }
    return digits > 0 && line.substr(digits, 2) == ". " ? digits + 2 : 0;
}

class TBlockBuilder {
  public:
    void Line(std::string_view line) {
        const std::string_view trimmed = Trim(line);
        // A heading is flushed at once by End, so the next line starts a fresh paragraph.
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

    // Resetting the kind makes the next block a paragraph unless its first line carries a mark.
    void End() {
        Flush();
        kind_ = THelpBlockKind::Paragraph;
    }

    // Callable only on an expiring builder, as ParseHelpMarkup uses it, since it moves the blocks
    // out.
    std::vector<THelpBlock> Blocks() && { return std::move(blocks_); }

  private:
    void Flush() {
        // Empty text makes no block, so runs of blank lines add no empty blocks.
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
        // Plain spans and links with an unknown target both come out as escaped text only, without
        // the target.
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
            // An outside link's href is HelpLinkAddress's reduced form, escaped because it sits
            // inside a quoted attribute.
            AppendEscaped(html, HelpLinkAddress(span.Target));
        }
        html += "\">";
        AppendEscaped(html, span.Text);
        html += "</a>";
    }
}

} // namespace

std::string_view Trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    // Empty or all-blank text gives an empty view.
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
    // At most nine digits, so stoll cannot overflow. "0" and "000" parse to zero and are rejected
    // just below.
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
    const bool mail = IsMailAddress(target);
    if (prefix == 0 || rest.empty() || !printable || (mail && MailRecipient(rest).empty())) {
        return {};
    }
    return {THelpTargetKind::Outside, 0};
}

std::string HelpLinkAddress(std::string_view target) {
    // A topic number and an unknown target both give an empty address.
    if (ClassifyHelpTarget(target).Kind != THelpTargetKind::Outside) {
        return {};
    }
    if (!IsMailAddress(target)) {
        return std::string(target);
    }
    // The scheme is cut off by MailScheme's length, and the address is rebuilt from the recipient
    // alone plus the subject, if it is not empty.
    const std::string_view address = target.substr(MailScheme.size());
    std::string mail = std::string(MailScheme) + std::string(MailRecipient(address));
    if (const std::string_view subject = MailSubject(address); !subject.empty()) {
        mail += "?subject=";
        mail += subject;
    }
    return mail;
}

std::string HelpBoundExceeded(std::string_view body) {
    using namespace HelpFormat;
    // Checked first, so the word scan and the parse below never run on an oversized body.
    if (body.size() > std::size_t(MaxBodyBytes)) {
        return "the text is longer than " + std::to_string(MaxBodyBytes) + " bytes";
    }
    std::size_t word = 0;
    for (const char c : body) {
        // The count is in bytes since the last blank, tab, CR or LF, so 129 two-byte Cyrillic
        // letters in a row (258 bytes) already exceed 256.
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
            // Only span text counts toward a block's size; link targets contain no blanks, so the
            // word bound above covers them.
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
    if (!IsCleanText(title, false)) {
        return "the title is not one line of clean UTF-8 text: a tab, a line break or another "
               "control character is not allowed in it";
    }
    // The length is tested before IsCleanText, so an oversized body is refused without being
    // scanned.
    if (body.size() > std::size_t(MaxBodyBytes)) {
        return "the text is longer than " + std::to_string(MaxBodyBytes) + " bytes";
    }
    if (!IsCleanText(body, true)) {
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
        // A change of list kind closes the open list and opens the new one, so a bullet after a
        // numbered item gets a fresh <ul>. A paragraph or heading closes any list.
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
