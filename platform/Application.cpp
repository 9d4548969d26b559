#include "Forms.h"

#include "Accessibility.h"
#include "FormEvents.h"
#include "QtTranslations.h"
#include "Startup.h"
#include "WindowHints.h"

#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>

using namespace form_events;

TApplication* Application = nullptr;

namespace {

// Qt's application object, with event delivery guarded: an exception that escapes a
// handler the form events do not cover (a menu command's) is shown in an error box and
// the program goes on.
class TGuardedApplication : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        // A context menu shows Qt's own strings: Russian even before the program is idle.
        if (event->type() == QEvent::ContextMenu) {
            LoadQtTranslations();
        }
        bool handled = false;
        Guarded([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

} // namespace

TApplication::TApplication()
    : Title([this] { return title_; },
            [this](const QString& title) {
                title_ = title;
                // The window class is derived from the application's name.
                QCoreApplication::setApplicationName(title);
            }) {
    Application = this;
}

TApplication::~TApplication() {
    DestroyForms();
    qt_.reset();
    if (Application == this) {
        Application = nullptr;
    }
}

void TApplication::Initialize(const char* argv0) {
    if (QApplication::instance() != nullptr) {
        return;
    }
    // The program takes no command line: Qt sees only the program's path, and the
    // window systems to try where the user has not named one. Given so, rather than in
    // QT_QPA_PLATFORM, the choice does not pass on to the programs the desktop starts
    // for the program's links.
    static int argc = 1;
    static char path[4096];
    static char platformOption[] = "-platform";
    static char platforms[64];
    std::snprintf(path, sizeof path, "%s", argv0);
    static char* argv[] = {path, nullptr, nullptr, nullptr};
    argc = 1;
    argv[1] = argv[2] = nullptr;
    if (const char* preferred = PreferredPlatforms()) {
        std::snprintf(platforms, sizeof platforms, "%s", preferred);
        argv[1] = platformOption;
        argv[2] = platforms;
        argc = 3;
    }
    ShareOneHeap();
    // Reading the font configuration takes about a third of the start-up's work, and Qt
    // does it only once a window measures its first text. Done on a thread of its own
    // while Qt connects to the window system and the style is set, it is ready then.
    TFontSetup fonts;
    QApplication::setDesktopFileName(QStringLiteral("orvenna"));
    TStartupMessages messages(argv0);
    qt_ = std::make_unique<TGuardedApplication>(argc, argv);
    messages.Started();
    AddCarriedFonts();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The windows keep their classic light colours whatever palette the desktop asks
    // for: their figures and links are black, red and blue on the button face.
    QApplication::setPalette(ClassicPalette());
    // The program's icon, for all its windows and the task bar. It is a PNG: read as one,
    // it is decoded at once, without each image plugin being loaded to be asked about it.
    QImageReader icon(QStringLiteral(":/MAINICON"), "png");
    icon.setAutoDetectImageFormat(false);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon.read())));
    QApplication::setQuitOnLastWindowClosed(false);
    InstallAccessibility();
}

void TApplication::AddForm(TForm* form) {
    forms_.push_back(form);
    form->Loaded();
}

std::vector<std::function<void(QWidget*)>>& TApplication::IdleStartTasks() {
    static std::vector<std::function<void(QWidget*)>> tasks;
    return tasks;
}

void TApplication::AddIdleStartTask(std::function<void(QWidget*)> task) {
    IdleStartTasks().push_back(std::move(task));
}

void TApplication::Run() {
    terminated_ = false;
    if (TForm* main = MainForm()) {
        // The name a task bar shows for the program and for its minimised window.
        main->setWindowIconText(title_);
        SetLegacyIconName(main, title_);
        if (TClientArea* area = main->ClientArea()) {
            // A moment after the window has shown its first frame, once the rest of the
            // frame is on the screen too.
            constexpr int idleAfterMs = 250;
            QObject::connect(
                area, &TClientArea::FirstPainted, main,
                [main] {
                    QTimer::singleShot(idleAfterMs, main, [main] {
                        for (const auto& task : IdleStartTasks()) {
                            task(main);
                        }
                    });
                },
                Qt::SingleShotConnection);
        }
        main->show();
        main->activateWindow();
    }
    if (!terminated_) {
        QApplication::exec();
    }
}

void TApplication::Terminate() {
    terminated_ = true;
    QCoreApplication::exit(0);
}

void TApplication::SetErrorBox(std::function<void(const QString&, const QString&)> box) {
    errorBox_ = std::move(box);
}

void TApplication::ShowException(const std::exception& error) {
    const QString text = QString::fromUtf8(error.what());
    if (errorBox_) {
        errorBox_(title_, text);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), title_, text);
}

void TApplication::DestroyForms() {
    while (!forms_.empty()) {
        delete forms_.back();
        forms_.pop_back();
    }
}
