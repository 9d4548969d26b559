// Orca on the test's own desktop, and what it speaks.
#include "Orca.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

// Orca's debug entries begin with the time, "HH:MM:SS.ffffff - ", and the lines after
// the first of one entry with as many spaces.
constexpr std::size_t kTimeWidth = 15;
const std::string kSpeech = " - SPEECH OUTPUT: '";
const std::string kContinuation(18, ' ');

// Debian's locales are not built on a fresh machine: the Russian one is built once for
// this test program, into a folder that lasts as long as it runs.
const std::filesystem::path& RussianLocales() {
    static TemporaryDirectory folder;
    static const bool built = [] {
        std::string output;
        const int code = RunCommand(
            {"localedef", "-i", "ru_RU", "-f", "UTF-8", (folder.Path() / "ru_RU.UTF-8").string()},
            "", &output, 120s);
        if (code != 0) {
            throw std::runtime_error("localedef could not build ru_RU.UTF-8:\n" + output);
        }
        return true;
    }();
    (void)built;
    return folder.Path();
}

// The text of a "SPEECH OUTPUT: '" entry after its opening quote: what was spoken up to
// the closing quote, after which Orca writes the voice (" voice=…") and its settings
// (a dictionary, "{…}").
std::string Utterance(std::string entry) {
    if (!entry.empty() && entry.back() == '}') {
        int depth = 0;
        for (std::size_t i = entry.size(); i-- > 0;) {
            if (entry[i] == '}') {
                ++depth;
            } else if (entry[i] == '{' && --depth == 0) {
                entry.erase(i);
                break;
            }
        }
    }
    const std::size_t voice = entry.rfind(" voice=");
    if (voice != std::string::npos && entry.find('\'', voice) == std::string::npos) {
        entry.erase(voice);
    }
    while (!entry.empty() && entry.back() == ' ') {
        entry.pop_back();
    }
    if (!entry.empty() && entry.back() == '\'') {
        entry.pop_back();
    }
    return entry;
}

void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// --- OrcaHome ----------------------------------------------------------------------------

OrcaHome::OrcaHome(const std::filesystem::path& directory) : home_(directory) {
    std::filesystem::create_directories(home_ / "runtime");
    std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all);
    // Sound goes nowhere: there may be no sound card at all. speech-dispatcher plays
    // through PulseAudio only, unless told otherwise; the user's configuration, a copy of
    // the system's, tells it to use ALSA.
    Write(home_ / ".asoundrc", "pcm.!default { type null }\nctl.!default { type null }\n");
    const std::filesystem::path speech = home_ / ".config/speech-dispatcher";
    std::filesystem::create_directories(speech);
    std::filesystem::copy("/etc/speech-dispatcher", speech,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::copy_symlinks);
    std::ofstream(speech / "speechd.conf", std::ios::app) << "\nAudioOutputMethod \"alsa\"\n";
    // Orca loads this at start, after it has opened its debug file: each line is then
    // written as it comes, not in blocks.
    Write(home_ / ".local/share/orca/orca-customizations.py",
          "from orca import debug\n"
          "if debug.debugFile:\n"
          "    debug.debugFile.reconfigure(line_buffering=True)\n");
    environment_ = {{"HOME", home_.string()},
                    {"XDG_CONFIG_HOME", (home_ / ".config").string()},
                    {"XDG_DATA_HOME", (home_ / ".local/share").string()},
                    {"XDG_CACHE_HOME", (home_ / ".cache").string()},
                    {"XDG_RUNTIME_DIR", (home_ / "runtime").string()},
                    {"LOCPATH", RussianLocales().string()},
                    {"LANG", "ru_RU.UTF-8"},
                    {"LANGUAGE", "ru"},
                    {"LC_ALL", "ru_RU.UTF-8"},
                    {"SPEECHD_ADDRESS", "unix_socket:" + (home_ / "runtime/speechd.sock").string()},
                    {"PYTHONPATH", std::nullopt},
                    {"PYTHONDONTWRITEBYTECODE", "1"}};
}

// --- Orca --------------------------------------------------------------------------------

Orca::Orca(const AccessibilityBus& bus, const OrcaHome& home)
    : debugFile_(home.Path() / "orca-debug.log"), directory_(home.Path()) {
    Environment environment = bus.Environment();
    environment.push_back({"DISPLAY", bus.Display()});
    environment.insert(environment.end(), home.Variables().begin(), home.Variables().end());

    // The desktop's switch, which the accessibility bus reports to toolkits.
    {
        ProcessOptions options;
        options.argv = {"gsettings", "set", "org.gnome.desktop.a11y.applications",
                        "screen-reader-enabled", "true"};
        options.environment = environment;
        options.log = directory_ / "gsettings.log";
        Process gsettings(options);
        if (gsettings.WaitForExit(kPatience) != 0) {
            throw std::runtime_error("gsettings could not switch the screen reader on (" +
                                     gsettings.Status() + "):\n" + gsettings.Log());
        }
    }

    // speech-dispatcher of our own, there before Orca looks for it (else its client
    // would start one we could not end).
    const std::filesystem::path socket = directory_ / "runtime/speechd.sock";
    ProcessOptions speech;
    speech.argv = {"speech-dispatcher",
                   "--run-single",
                   "--timeout",
                   "0",
                   "--communication-method",
                   "unix_socket",
                   "--socket-path",
                   socket.string(),
                   "--log-dir",
                   directory_.string()};
    speech.environment = environment;
    speech.log = directory_ / "speech-dispatcher.out";
    speechDispatcher_ = std::make_unique<Process>(speech);
    if (!WaitUntil([&] { return std::filesystem::exists(socket) || !speechDispatcher_->Running(); },
                   30s) ||
        !speechDispatcher_->Running()) {
        throw std::runtime_error("speech-dispatcher did not start (" + speechDispatcher_->Status() +
                                 "):\n" + Log());
    }

    ProcessOptions orca;
    // Debian's Orca, on Debian's Python, whatever other Orca runs meanwhile.
    orca.argv = {"/usr/bin/python3", ORVENNA_ORCA_LAUNCHER, "--debug-file", debugFile_.string()};
    orca.environment = environment;
    orca.workingDirectory = directory_;
    orca.log = directory_ / "orca.out";
    orca_ = std::make_unique<Process>(orca);
    // Its first words say that it is on.
    if (WaitForUtterance([](const std::string&) { return true; }, 0, 60s) < 0) {
        throw std::runtime_error("Orca did not speak (" + orca_->Status() + "):\n" + Log());
    }
}

Orca::~Orca() {
    orca_.reset();
    speechDispatcher_.reset();
}

void Orca::Read() const {
    std::ifstream in(debugFile_, std::ios::binary);
    if (!in) {
        return;
    }
    in.seekg(std::streamoff(read_));
    std::ostringstream added;
    added << in.rdbuf();
    const std::string text = added.str();
    read_ += text.size();
    partialLine_ += text;

    std::size_t start = 0;
    for (std::size_t end; (end = partialLine_.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const std::string line = partialLine_.substr(start, end - start);
        if (open_ && line.rfind(kContinuation, 0) == 0) {
            *open_ += "\n" + line.substr(kContinuation.size());
            continue;
        }
        if (open_) {
            // The utterance ends at its closing quote; the voice may follow it.
            utterances_.push_back(Utterance(*open_));
            open_.reset();
        }
        if (line.size() > kTimeWidth && line.compare(kTimeWidth, kSpeech.size(), kSpeech) == 0) {
            open_ = line.substr(kTimeWidth + kSpeech.size());
        }
    }
    partialLine_.erase(0, start);
    // Orca writes an entry whole, its last line ending the write: an entry that ends
    // where the file does is complete.
    if (open_ && partialLine_.empty()) {
        utterances_.push_back(Utterance(*open_));
        open_.reset();
    }
}

std::vector<std::string> Orca::Utterances() const {
    Read();
    return utterances_;
}

int Orca::WaitForUtterance(const std::function<bool(const std::string&)>& match, std::size_t from,
                           Milliseconds timeout) const {
    int found = -1;
    WaitUntil(
        [&] {
            const std::vector<std::string> said = Utterances();
            for (std::size_t i = from; i < said.size(); ++i) {
                if (match(said[i])) {
                    found = int(i);
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

int Orca::WaitForUtterance(const std::string& text, std::size_t from, Milliseconds timeout) const {
    return WaitForUtterance(
        [&](const std::string& said) { return said.find(text) != std::string::npos; }, from,
        timeout);
}

std::string Orca::Transcript(std::size_t from) const {
    const std::vector<std::string> said = Utterances();
    std::string transcript;
    for (std::size_t i = from; i < said.size(); ++i) {
        std::string line = said[i];
        for (std::size_t at; (at = line.find('\n')) != std::string::npos;) {
            line.replace(at, 1, " / ");
        }
        transcript += std::to_string(i) + ": «" + line + "»\n";
    }
    return transcript;
}

std::string Orca::Log() const {
    return "Orca: " +
           (orca_ ? orca_->Status() + "\n" + orca_->Log() : std::string("not started\n")) +
           "speech-dispatcher: " +
           (speechDispatcher_ ? speechDispatcher_->Status() + "\n" + speechDispatcher_->Log()
                              : std::string("not started\n")) +
           ReadAll(directory_ / "gsettings.log");
}

} // namespace e2e
