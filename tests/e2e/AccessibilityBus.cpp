// The test's own session bus with the desktop's accessibility bus on it, and the reader.
#include "AccessibilityBus.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace e2e {

namespace {

// Splits on every separator, keeping empty fields between separators. A trailing empty field is
// added by hand because getline does not report it: "a,b," gives "a", "b", "". An empty line gives
// no fields, and a log ending in a newline gives a last empty line.
std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) {
        fields.push_back(field);
    }
    if (!line.empty() && line.back() == separator) {
        fields.emplace_back();
    }
    return fields;
}

// A backslash takes the next character literally, except that n and t become newline and tab. So
// "a\\\\b" becomes "a\\b". A backslash at the very end is kept as it is.
std::string Unescape(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            plain += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// Turns a comma list into a set, dropping empty entries and collapsing duplicates. "a,,b,a" gives
// {a, b}.
std::set<std::string> Words(const std::string& list) {
    std::set<std::string> words;
    for (const std::string& word : Split(list, ',')) {
        if (!word.empty()) {
            words.insert(word);
        }
    }
    return words;
}

} // namespace

// --- AccessibilityBus --------------------------------------------------------------------

AccessibilityBus::AccessibilityBus(
    const std::string& display, const std::filesystem::path& logDirectory,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& environment)
    : display_(display) {
    // The daemon writes its address to descriptor 3 once it accepts connections; the
    // services it starts (the accessibility bus) inherit DISPLAY from it.
    ProcessOptions options;
    // --print-address=3 makes the daemon report its bus address on descriptor 3, which
    // StartUntilReady reads back as address_.
    options.argv = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"};
    options.environment = environment;
    options.environment.push_back({"DISPLAY", display});
    options.log = logDirectory / "dbus.log";
    address_ = StartUntilReady(daemon_, options, "dbus-daemon");
}

AccessibilityBus::~AccessibilityBus() {
    // The accessibility bus and its registry end on their own once the session bus has.
    daemon_.reset();
}

std::vector<std::pair<std::string, std::optional<std::string>>>
AccessibilityBus::Environment() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", address_},
            {"AT_SPI_BUS_ADDRESS", std::nullopt},
            {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
            {"NO_AT_BRIDGE", std::nullopt}};
}

// --- AccessibleNode ----------------------------------------------------------------------

const AccessibleNode*
AccessibleNode::Find(const std::function<bool(const AccessibleNode&)>& match) const {
    // Depth-first and pre-order: the node itself is tested before its children, and the first
    // match in child order wins.
    if (match(*this)) {
        return this;
    }
    for (const AccessibleNode& child : children) {
        if (const AccessibleNode* found = child.Find(match)) {
            return found;
        }
    }
    return nullptr;
}

// Matches role and name exactly, with no partial or case-insensitive matching.
const AccessibleNode* AccessibleNode::Find(const std::string& role, const std::string& name) const {
    return Find([&](const AccessibleNode& node) { return node.role == role && node.name == name; });
}

// Unlike Find, the node itself is never tested; only descendants are collected, in pre-order.
std::vector<const AccessibleNode*>
AccessibleNode::FindAll(const std::function<bool(const AccessibleNode&)>& match) const {
    std::vector<const AccessibleNode*> found;
    for (const AccessibleNode& child : children) {
        if (match(child)) {
            found.push_back(&child);
        }
        const auto below = child.FindAll(match);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// With type "focus", role "button", name "OK", detail 1 and empty data, this gives: focus on
// button "OK" (1). Data equal to the name is also left out.
std::string AccessibleEvent::Describe() const {
    return type + " on " + role + " \"" + name + "\" (" + std::to_string(detail) +
           (data.empty() || data == name ? ")" : ", \"" + data + "\")");
}

// --- AccessibilityReader -----------------------------------------------------------------

AccessibilityReader::AccessibilityReader(const AccessibilityBus& bus, long pid,
                                         const std::filesystem::path& logDirectory) {
    // pyatspi is Debian's: the reader runs on Debian's Python, whatever is on PATH.
    ProcessOptions options;
    options.argv = {"/usr/bin/python3", ORVENNA_ACCESSIBILITY_READER, std::to_string(pid)};
    options.environment = bus.Environment();
    options.environment.push_back({"DISPLAY", bus.Display()});
    options.environment.push_back({"PYTHONDONTWRITEBYTECODE", "1"});
    options.environment.push_back({"PYTHONPATH", std::nullopt});
    options.log = logDirectory / "reader.log";
    commands_ = StartWithPipe(process_, options, false, "the accessibility reader");
    // The program's first events may come before the reader says it is ready.
    if (!WaitUntil([this] {
            const auto lines = Lines();
            return std::find(lines.begin(), lines.end(), "ready") != lines.end();
        })) {
        throw std::runtime_error("the accessibility reader did not start (" + process_->Status() +
                                 "):\n" + Log());
    }
}

AccessibilityReader::~AccessibilityReader() {
    if (commands_ >= 0) {
        ::close(commands_); // the reader ends when its commands do
    }
    // Gives the reader three seconds to exit after its commands close before stopping it.
    if (process_ && !process_->WaitForExit(3s)) {
        process_->Stop();
    }
}

std::vector<std::string> AccessibilityReader::Lines() const {
    return Split(Log(), '\n');
}

void AccessibilityReader::Send(const std::string& command) {
    const std::string line = command + "\n";
    // A short write counts as failure just as an error does, because the reader would then see a
    // truncated command.
    if (::write(commands_, line.data(), line.size()) != ssize_t(line.size())) {
        throw std::runtime_error("the accessibility reader takes no more commands:\n" + Log());
    }
}

AccessibleNode AccessibilityReader::Tree() {
    // Every request gets a fresh number. Because the whole log is searched, "end N" can only match
    // this request's answer and never an earlier one.
    const std::string number = std::to_string(++next_);
    Send("tree " + number);
    std::vector<std::string> lines;
    if (!WaitUntil([&] {
            lines = Lines();
            return std::find(lines.begin(), lines.end(), "end " + number) != lines.end();
        })) {
        throw std::runtime_error("the accessibility reader did not answer:\n" + Log());
    }
    auto line = std::find(lines.begin(), lines.end(), "tree " + number);
    AccessibleNode root;
    std::vector<AccessibleNode*> stack;
    // Only lines between this request's "tree N" and "end N" are read. Lines that are not node
    // lines, or have fewer than six tab-separated fields, are skipped.
    for (++line; line != lines.end() && *line != "end " + number; ++line) {
        if (line->rfind("node ", 0) != 0) {
            continue;
        }
        const std::vector<std::string> fields = Split(line->substr(5), '\t');
        if (fields.size() < 6) {
            continue;
        }
        const std::size_t depth = std::size_t(std::stoi(fields[0]));
        AccessibleNode node{Unescape(fields[1]),
                            Unescape(fields[2]),
                            Words(fields[3]),
                            Unescape(fields[4]),
                            Words(fields[5]),
                            {},
                            {}};
        // A depth-0 line starts the tree over; the stack's entry k then always points at the most
        // recent node of depth k.
        if (depth == 0) {
            root = node;
            stack = {&root};
            continue;
        }
        // A node deeper than one below the current one has no known parent and is dropped, as is
        // any node before the first root.
        if (stack.empty() || depth > stack.size()) {
            continue;
        }
        // Cutting the stack to depth leaves its last entry as the parent at depth-1. For depths
        // 0,1,2,1 the last node goes under the root with path {1}. Cutting first also removes any
        // pointer to the parent's older children before the push below may move them.
        stack.resize(depth);
        AccessibleNode* parent = stack.back();
        node.path = parent->path;
        // A child's path is its parent's path plus its index among the parent's children, so the
        // root's path is empty.
        node.path.push_back(int(parent->children.size()));
        parent->children.push_back(std::move(node));
        stack.push_back(&parent->children.back());
    }
    return root;
}

std::optional<AccessibilityReader::TextExtents>
AccessibilityReader::Extents(const std::vector<int>& path) {
    std::string dotted;
    for (const int index : path) {
        // The path is sent dotted, so {0, 2, 1} becomes "0.2.1". An empty path sends nothing after
        // the number.
        dotted += (dotted.empty() ? "" : ".") + std::to_string(index);
    }
    const std::string number = std::to_string(++next_);
    Send("extents " + number + " " + dotted);
    std::vector<std::string> lines;
    if (!WaitUntil([&] {
            lines = Lines();
            return std::find(lines.begin(), lines.end(), "end " + number) != lines.end();
        })) {
        throw std::runtime_error("the accessibility reader did not answer:\n" + Log());
    }
    // The answer's two lines are the last before its end.
    const auto end = std::find(lines.begin(), lines.end(), "end " + number);
    const auto box = [&](const std::string& word) -> std::optional<Rect> {
        // Scans backward from this request's end line for the latest line starting with the word.
        // It stops at any earlier end line, so a missing line is not taken from an older answer.
        for (auto line = end; line != lines.begin();) {
            --line;
            if (line->rfind(word + " ", 0) == 0) {
                const std::vector<std::string> n = Split(line->substr(word.size() + 1), ' ');
                if (n.size() != 4) {
                    return std::nullopt;
                }
                const int x = std::stoi(n[0]), y = std::stoi(n[1]);
                // The reply gives x, y, width and height, and the Rect stores corners instead:
                // "extents 10 20 30 40" becomes {10, 20, 40, 60}.
                return Rect{x, y, x + std::stoi(n[2]), y + std::stoi(n[3])};
            }
            if (line->rfind("end ", 0) == 0) {
                return std::nullopt; // the earlier answers'
            }
        }
        return std::nullopt;
    };
    const std::optional<Rect> object = box("extents");
    const std::optional<Rect> character = box("character");
    // Both boxes are needed; if either is missing or malformed, the whole answer is empty.
    if (!object || !character) {
        return std::nullopt;
    }
    return TextExtents{*object, *character};
}

bool AccessibilityReader::WaitForTree(const std::function<bool(const AccessibleNode&)>& condition,
                                      AccessibleNode* last, Milliseconds timeout) {
    // Each poll sends a new tree request, so every check sees a tree read fresh from the bus.
    return WaitUntilSeen<AccessibleNode>([this] { return Tree(); }, condition, last, timeout);
}

std::vector<AccessibleEvent> AccessibilityReader::Events() {
    std::vector<AccessibleEvent> events;
    for (const std::string& line : Lines()) {
        if (line.rfind("event ", 0) != 0) {
            continue;
        }
        // Event lines need five tab-separated fields. The detail uses atoi, so a non-numeric value
        // becomes 0 rather than throwing.
        const std::vector<std::string> fields = Split(line.substr(6), '\t');
        if (fields.size() < 5) {
            continue;
        }
        events.push_back({fields[0], Unescape(fields[1]), Unescape(fields[2]),
                          std::atoi(fields[3].c_str()), Unescape(fields[4])});
    }
    return events;
}

int AccessibilityReader::WaitForEvent(const std::function<bool(const AccessibleEvent&)>& match,
                                      std::size_t from, Milliseconds timeout) {
    // Indices count from the log's first event, so a returned index plus one can be passed back as
    // from to wait for a later event. The result stays -1 when nothing matched before the timeout,
    // and WaitUntil's own result is not needed.
    int found = -1;
    WaitUntil(
        [&] {
            const std::vector<AccessibleEvent> events = Events();
            for (std::size_t i = from; i < events.size(); ++i) {
                if (match(events[i])) {
                    found = int(i);
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

} // namespace e2e
