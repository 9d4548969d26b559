/*
 * Holds Qt's log messages back during start-up and builds the fixed light palette.
 * TStartupMessages installs a static handler that reaches the one live instance through `holding`.
 * Non-fatal messages are stored; a fatal one prints a single line built by Reason and ends the
 * process. Started, or the destructor, restores the previous handler and replays the stored
 * messages through it. ClassicPalette sets each colour role explicitly.
 */
#include "Startup.h"

#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

// A message handler receives no context, so the static Handle finds the instance here. The
// constructor sets it and Started clears it.
TStartupMessages* holding = nullptr;

// The program's name as the command line gave it, for a message before Qt is there.
std::string ProgramName(const char* argv0) {
    // Example: "/usr/bin/app" gives "app"; a null argv0 gives an empty name.
    const std::string path = argv0 ? argv0 : "";
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TStartupMessages::TStartupMessages(const char* argv0) : program_(ProgramName(argv0)) {
    holding = this;
    previous_ = qInstallMessageHandler(&TStartupMessages::Handle);
}

TStartupMessages::~TStartupMessages() {
    Started();
}

void TStartupMessages::Started() {
    // Guards against the second call the destructor makes after an explicit Started.
    if (started_) {
        return;
    }
    started_ = true;
    qInstallMessageHandler(previous_);
    holding = nullptr;
    for (const auto& [type, category, text] : held_) {
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         category.empty() ? "default" : category.c_str());
        // qt_message_output goes through the handler just restored, so each held message is
        // handled as if it had never been held. An empty category becomes "default".
        qt_message_output(type, context, QString::fromStdString(text));
    }
    held_.clear();
}

// Why Qt could not start on a window system, as its messages say it: what went wrong
// with each platform it tried, and its last word, in one line.
std::string TStartupMessages::Reason(const QString& fatal) const {
    QStringList reasons;
    for (const auto& [type, category, text] : held_) {
        // Debug and info messages are held but are not part of the reason.
        if (type == QtWarningMsg || type == QtCriticalMsg) {
            reasons << QString::fromStdString(text).simplified();
        }
    }
    reasons << fatal.simplified();
    // Example: warnings "a" and "b" with fatal "c" give "a; b; c"; blank texts drop out.
    reasons.removeAll(QString());
    return reasons.join(QLatin1String("; ")).toStdString();
}

void TStartupMessages::Handle(QtMsgType type, const QMessageLogContext& context,
                              const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr,
                     "%s: не найден графический дисплей, программа не может быть запущена / "
                     "no graphical display was found, the program cannot start (Qt: %s)\n",
                     holding->program_.c_str(), holding->Reason(text).c_str());
        std::fflush(stderr);
        // _Exit ends the process at once, skipping atexit handlers and static destructors.
        std::_Exit(1);
    }
    holding->held_.emplace_back(type, context.category ? context.category : "", text.toStdString());
}

QPalette ClassicPalette() {
    const QColor window(239, 239, 239);
    // darker and lighter scale the HSV value. From 239 grey, dark is about 159 and mid about 183,
    // while lighter(150) goes past 255 and yields white.
    const QColor dark = window.darker(150);
    const QColor mid = window.darker(130);
    // The seven-colour constructor fills every colour group: black window text and text, white
    // base.
    QPalette palette(Qt::black, window, window.lighter(150), dark, mid, Qt::black, Qt::white);
    palette.setBrush(QPalette::Midlight, mid.lighter(110));
    palette.setBrush(QPalette::Button, window);
    palette.setBrush(QPalette::Shadow, dark.darker(135));
    palette.setBrush(QPalette::HighlightedText, Qt::white);
    const QColor disabledText(190, 190, 190);
    palette.setBrush(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setBrush(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setBrush(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setBrush(QPalette::Disabled, QPalette::Base, window);
    palette.setBrush(QPalette::Disabled, QPalette::Dark, QColor(209, 209, 209).darker(110));
    palette.setBrush(QPalette::Disabled, QPalette::Shadow, dark.darker(135).lighter(150));
    const QColor highlight(48, 140, 198);
    palette.setBrush(QPalette::Active, QPalette::Highlight, highlight);
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, highlight);
    palette.setBrush(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
    palette.setBrush(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    palette.setBrush(QPalette::Link, QColor(0, 0, 255));
    palette.setBrush(QPalette::LinkVisited, QColor(255, 0, 255));
    palette.setBrush(QPalette::ToolTipBase, QColor(255, 255, 220));
    palette.setBrush(QPalette::ToolTipText, Qt::black);
    return palette;
}
