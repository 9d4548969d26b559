// The help topics' text: paragraphs, headings and list items with links, parsed
// from a small plain-text markup and turned into the HTML the viewer shows.
//
// The markup, one topic body at a time (UTF-8):
//   - blocks are separated by empty lines; the lines of a block are joined by a blank;
//   - a line that starts with "## " is a heading of its own;
//   - a line that starts with "- " starts a list item, one that starts with a number and
//     ". " ("1. ") an item of a numbered list; an item goes on to the block's end or the
//     next item;
//   - "[text](30)" links to topic 30, "[text](https://…)" or "[text](mailto:…)" to an
//     outside address; a link with any other target shows only its text.
// Everything else is text: characters that mean something in HTML are escaped. A body
// keeps within the bounds of HelpFormat.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct THelpSpan {
    std::string Text;
    std::string Target; // empty for plain text
    friend bool operator==(const THelpSpan&, const THelpSpan&) = default;
};

enum class THelpBlockKind { Paragraph, Heading, ListItem, NumberedItem };

struct THelpBlock {
    THelpBlockKind Kind = THelpBlockKind::Paragraph;
    std::vector<THelpSpan> Spans;
    friend bool operator==(const THelpBlock&, const THelpBlock&) = default;
};

enum class THelpTargetKind { Topic, Outside, Unknown };

struct THelpTarget {
    THelpTargetKind Kind = THelpTargetKind::Unknown;
    std::int64_t Topic = 0; // the topic's context number, for Kind Topic
};

// The scheme of the viewer's links to other topics: "topic:30".
inline constexpr std::string_view HelpTopicScheme = "topic";

std::vector<THelpBlock> ParseHelpMarkup(std::string_view body);

// The text without the blanks (spaces, tabs, line ends) at its ends.
std::string_view Trim(std::string_view text);

// What a link's target points at: a topic number (1 to 999999999), an http, https or
// mailto address made of printable ASCII, or something the viewer does not follow.
THelpTarget ClassifyHelpTarget(std::string_view target);

// The address a link out of the help is followed to: a web address as written; a mail
// address as its one recipient and, if it has one, its subject, for the other fields of
// a mail link could attach files or add recipients. Empty for any other target.
std::string HelpLinkAddress(std::string_view target);

// Which bound of HelpFormat.h a topic's body exceeds, in words; empty if it keeps
// within them all.
std::string HelpBoundExceeded(std::string_view body);

// Why the reader would refuse a topic with this title and body, exactly as stored, in
// words that name the bound; empty if it takes the topic. The reader and the build tool
// both ask it, so that the tool writes only topics the reader shows.
std::string HelpTopicFault(std::string_view title, std::string_view body);

// The page the viewer shows for a topic: its title as a heading, then its body.
std::string RenderHelpHtml(std::string_view title, std::string_view body);
