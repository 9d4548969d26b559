// Cases that Orca listens to, and the transcript of what it said at each step.
#include "SpokenSteps.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace e2e {

// Orca is on, with a 1024×768 openbox desktop. The "start" step at index 0 gathers what is said
// before the first named step.
SpokenSteps::SpokenSteps() {
    LaunchOptions options;
    options.orca = true;
    options.desktop = {1024, 768, WindowManagerKind::Openbox, 0};
    session_ = std::make_unique<OrvennaSession>(options);
    steps_.emplace_back("start", 0);
}

// Copies Orca's debug file when ORVENNA_ORCA_LOG is set and non-empty. A failed copy lands in
// `failed` and does not throw, so the transcript is still printed.
SpokenSteps::~SpokenSteps() {
    if (const char* keep = std::getenv("ORVENNA_ORCA_LOG"); keep && *keep) {
        std::error_code failed;
        std::filesystem::copy_file(Speech().DebugFile(), keep,
                                   std::filesystem::copy_options::overwrite_existing, failed);
    }
    const std::vector<std::string> said = Speech().Utterances();
    for (std::size_t k = 0; k < steps_.size(); ++k) {
        // Each step runs up to where the next one began. For steps {start, 0}, {Right, 3},
        // {Return, 5} and 7 utterances, start prints 0–2, Right 3–4 and Return 5–6.
        const std::size_t to = k + 1 < steps_.size() ? steps_[k + 1].second : said.size();
        std::cout << "[" << steps_[k].first << "]\n";
        for (std::size_t at = steps_[k].second; at < to && at < said.size(); ++at) {
            std::cout << "    «" << said[at] << "»\n";
        }
    }
}

// The count taken now is the index the step's first utterance will have.
std::size_t SpokenSteps::Step(const std::string& name) {
    const std::size_t from = Speech().Utterances().size();
    steps_.emplace_back(name, from);
    return from;
}

std::size_t SpokenSteps::Keys(const std::string& name, const std::vector<std::string>& keys) {
    // Recorded before the keys go out, so whatever Orca says in answer falls at `from` or later.
    const std::size_t from = Step(name);
    Session().User().Keys(keys);
    return from;
}

// The wait's result goes to `*at` unchanged, so a negative index there means nothing came.
bool SpokenSteps::Heard(std::size_t from, const std::string& text, int* at) {
    const int found = Speech().WaitForUtterance(text, from);
    if (at) {
        *at = found;
    }
    return found >= 0;
}

bool SpokenSteps::Said(std::size_t from, std::size_t to, const std::string& text) {
    // Reads the list once; a `to` past its end is cut to its size.
    const std::vector<std::string> said = Speech().Utterances();
    for (std::size_t at = from; at < to && at < said.size(); ++at) {
        if (said[at].find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::size_t SpokenSteps::OpenFromHelpMenu(const std::vector<std::string>& keys,
                                          const std::string& title) {
    // {"Down", "Return"} gives "Down, Return", so the step is named "F10, Right, Down, Return:
    // <title>".
    std::string joined;
    for (const std::string& key : keys) {
        joined += (joined.empty() ? "" : ", ") + key;
    }
    const std::size_t from = Keys("F10, Right, " + joined + ": " + title, {"F10"});
    // Only F10 goes through Keys, so the whole opening is one step; each later key waits for the
    // menus it needs.
    EXPECT_TRUE(WaitUntil([&] { return !Session().OpenMenus().empty(); }));
    Session().User().Keys({"Right"});
    EXPECT_TRUE(WaitUntil([&] { return Session().OpenMenus().size() == 1; }));
    Session().User().Keys(keys);
    EXPECT_TRUE(Session().WaitForWindowTitled(title).has_value()) << title;
    return from;
}

std::size_t SpokenSteps::Paste(const std::string& text) {
    const std::filesystem::path file = Session().Home() / "pasted.txt";
    // The text goes to the clipboard from a file in the session's home.
    std::ofstream(file) << text;
    const std::string display = Session().Server().Display();
    EXPECT_EQ(RunCommand({"xclip", "-selection", "clipboard", "-i", file.string()}, display), 0);
    // ctrl+v is pressed only once the clipboard reads back with the text in it.
    EXPECT_TRUE(WaitUntil([&] {
        std::string held;
        RunCommand({"xclip", "-o", "-selection", "clipboard"}, display, &held);
        return held.find(text) != std::string::npos;
    }));
    return Keys("ctrl+v: " + text, {"ctrl+v"});
}

} // namespace e2e
