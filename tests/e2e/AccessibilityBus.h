// A screen reader's view of a program under test: a private session bus of the test's
// own, on which the desktop's accessibility bus starts, and a reader (an assistive
// client through pyatspi) that reads the program's accessible tree and the events it
// raises.
//
//   e2e::AccessibilityBus bus(server.Display(), directory);   // before the program
//   ... start the program with bus.Environment() ...
//   e2e::AccessibilityReader reader(bus, pid, directory);
//   reader.WaitForTree([](const e2e::AccessibleTree& tree) { return tree.Find(...); });
#pragma once

#include "Harness.h"

#include <set>

namespace e2e {

// A D-Bus session bus of the test's own, with the X display it serves: the
// accessibility bus (at-spi-bus-launcher, which the session bus starts on first use)
// announces itself on that display. Both end with the object.
class AccessibilityBus {
  public:
    // `environment` changes the daemon's own, which the services it starts inherit.
    AccessibilityBus(
        const std::string& display, const std::filesystem::path& logDirectory,
        const std::vector<std::pair<std::string, std::optional<std::string>>>& environment = {});
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    const std::string& Address() const { return address_; }
    const std::string& Display() const { return display_; }
    // What a program on this bus needs in its environment, with Qt's bridge always on.
    std::vector<std::pair<std::string, std::optional<std::string>>> Environment() const;

  private:
    std::string display_;
    std::string address_;
    std::unique_ptr<Process> daemon_;
};

// One object of an accessible tree as a reader sees it.
struct AccessibleNode {
    std::string role; // AT-SPI's role name: "push button", "frame", "text" …
    std::string name;
    std::set<std::string> states; // "focused", "enabled", "modal", "showing" …
    std::string text;             // the text it holds, if any
    std::set<std::string> actions;
    std::vector<int> path; // child indices from the application
    std::vector<AccessibleNode> children;

    bool Has(const std::string& state) const { return states.count(state) > 0; }
    // The first object, this one or below it, that matches; nullptr if none.
    const AccessibleNode* Find(const std::function<bool(const AccessibleNode&)>& match) const;
    const AccessibleNode* Find(const std::string& role, const std::string& name) const;
    // Every object below this one that matches, depth first.
    std::vector<const AccessibleNode*>
    FindAll(const std::function<bool(const AccessibleNode&)>& match) const;
};

// An event as a reader is told it.
struct AccessibleEvent {
    std::string type; // "focus:", "object:state-changed:focused" …
    std::string role; // of the object it is about
    std::string name;
    int detail = 0;
    std::string data; // the text inserted, the new name …
    std::string Describe() const;
};

// The reader: an assistive client of its own process, listening to the program's
// events from its start.
class AccessibilityReader {
  public:
    AccessibilityReader(const AccessibilityBus& bus, long pid,
                        const std::filesystem::path& logDirectory);
    ~AccessibilityReader();
    AccessibilityReader(const AccessibilityReader&) = delete;
    AccessibilityReader& operator=(const AccessibilityReader&) = delete;

    // The program's accessible tree now, its application object at the root.
    AccessibleNode Tree();
    // Waits until the tree satisfies `condition`; the last tree read is left in `last`.
    bool WaitForTree(const std::function<bool(const AccessibleNode&)>& condition,
                     AccessibleNode* last = nullptr, Milliseconds timeout = kPatience);
    // Where the object at `path` is on the screen, and the last visible character of its
    // text, as the bus tells a reader; nullopt if it tells neither.
    struct TextExtents {
        Rect object;
        Rect lastCharacter;
    };
    std::optional<TextExtents> Extents(const std::vector<int>& path);
    // Every event told so far, in order.
    std::vector<AccessibleEvent> Events();
    // Waits for an event after the first `from` that matches; its index, or -1.
    int WaitForEvent(const std::function<bool(const AccessibleEvent&)>& match, std::size_t from = 0,
                     Milliseconds timeout = kPatience);
    // What the reader wrote, for failure messages.
    std::string Log() const { return process_ ? process_->Log() : std::string(); }

  private:
    std::vector<std::string> Lines() const;
    void Send(const std::string& command);

    std::unique_ptr<Process> process_;
    int commands_ = -1;
    int next_ = 0;
};

} // namespace e2e
