// The start-up of the application object: Qt's messages while it connects to a window
// system, the font set-up beside it, the heap the threads share, and the windows'
// palette.
#pragma once

#include <QPalette>
#include <QtGlobal>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// Holds Qt's messages back from when it is made until Started() (or its end), then
// passes them on as they would have been. Should Qt end the process meanwhile because
// no window system can be reached (no display, one that does not answer, or no plugin
// for it), that is no crash of the program: it says so in one line, with Qt's reason,
// and ends with exit code 1, without the core file an abort would leave.
class TStartupMessages {
  public:
    // argv0: the program's path, whose name the message begins with.
    explicit TStartupMessages(const char* argv0);
    TStartupMessages(const TStartupMessages&) = delete;
    TStartupMessages& operator=(const TStartupMessages&) = delete;
    ~TStartupMessages();
    // Qt has started: its messages go their usual way again, those held first.
    void Started();

  private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text);
    std::string Reason(const QString& fatal) const;

    QtMessageHandler previous_ = nullptr;
    std::vector<std::tuple<QtMsgType, std::string, std::string>> held_; // type, category, text
    std::string program_;
    bool started_ = false;
};

// Sets the font configuration up on a thread of its own, from when it is made until it
// is destroyed, which waits for it. Fontconfig guards its set-up against a second one at
// the same time, so Qt may ask for it meanwhile, or without the thread: it then reads the
// configuration itself.
class TFontSetup {
  public:
    TFontSetup();
    TFontSetup(const TFontSetup&) = delete;
    TFontSetup& operator=(const TFontSetup&) = delete;
    ~TFontSetup();

  private:
    std::thread thread_;
};

// The program's threads (Qt's reader of the window system's events, its bus connection,
// the font set-up) allocate little: they share the main thread's heap rather than each
// keeping one of its own. Called before any thread starts.
void ShareOneHeap();

// Adds the faces the program carries with it, where the system does not provide them, as
// fonts of the application. Called once the application object is made.
void AddCarriedFonts();

// The light palette of the windows' style, built here: the style's own palette follows
// the desktop's theme, and a dark one would hide the black outlines and the red
// highlight. Every colour is set, so that no theme overrides any of them.
QPalette ClassicPalette();
