// Orca, the desktop's screen reader, listening to a program under test and speaking in
// Russian through speech-dispatcher and espeak-ng into a sound device that plays nothing.
// What it speaks is read from its debug file as it comes, one utterance per
// "SPEECH OUTPUT" entry, so that a test waits for an utterance, never for time.
//
//   e2e::OrcaHome home(directory / "orca");          // its HOME, locale and settings
//   e2e::AccessibilityBus bus(display, directory, home.Variables());
//   e2e::Orca orca(bus, home);                        // before the program starts
//   ... start the program on the bus ...
//   const std::size_t from = orca.Utterances().size();
//   ... press a key ...
//   orca.WaitForUtterance("Круг", from);
#pragma once

#include "AccessibilityBus.h"

namespace e2e {

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A home of the screen reader's own: a Russian locale built into a folder of this test
// program's (LOCPATH), ALSA's default device a null one (.asoundrc), and Orca's
// customisations, which flush its debug file at every line.
class OrcaHome {
  public:
    explicit OrcaHome(const std::filesystem::path& directory);
    const std::filesystem::path& Path() const { return home_; }
    // HOME, the XDG folders, the locale: for Orca, speech-dispatcher and the session bus
    // (whose services, such as dconf, then keep their files here).
    const Environment& Variables() const { return environment_; }

  private:
    std::filesystem::path home_;
    Environment environment_;
};

// Orca with speech-dispatcher of its own, on the bus's desktop; the screen reader is
// switched on in the desktop's settings first. The constructor returns once Orca has
// spoken its first words; the destructor ends Orca, then speech-dispatcher.
class Orca {
  public:
    Orca(const AccessibilityBus& bus, const OrcaHome& home);
    ~Orca();
    Orca(const Orca&) = delete;
    Orca& operator=(const Orca&) = delete;

    // Everything Orca has spoken so far, in order.
    std::vector<std::string> Utterances() const;
    // Waits for an utterance after the first `from` that matches; its index, or -1.
    int WaitForUtterance(const std::function<bool(const std::string&)>& match, std::size_t from = 0,
                         Milliseconds timeout = kPatience) const;
    // The same for an utterance that holds `text`.
    int WaitForUtterance(const std::string& text, std::size_t from = 0,
                         Milliseconds timeout = kPatience) const;
    // The utterances from the index `from` on, one a line, numbered, for messages and
    // transcripts.
    std::string Transcript(std::size_t from = 0) const;
    // Orca's and speech-dispatcher's own output, for failure messages.
    std::string Log() const;
    // Orca's debug file: every event it was told and what it made of it.
    const std::filesystem::path& DebugFile() const { return debugFile_; }

  private:
    // Reads what Orca has added to its debug file since the last call.
    void Read() const;

    std::filesystem::path debugFile_;
    std::filesystem::path directory_;
    std::unique_ptr<Process> speechDispatcher_;
    std::unique_ptr<Process> orca_;
    // The debug file as read so far: whole lines, the utterances they hold, and the one
    // whose continuation lines may still come.
    mutable std::uintmax_t read_ = 0;
    mutable std::string partialLine_;
    mutable std::vector<std::string> utterances_;
    mutable std::optional<std::string> open_;
};

} // namespace e2e
