// Runs the tests with the application object set up on Qt's offscreen platform. A
// warning from Qt fails the test it comes in: it tells of a mistake (a connection to a
// slot that does not exist, a painter on nothing, a bad argument) that would otherwise
// pass in silence.
#include "Forms.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QtMessageHandler defaultOutput = nullptr;

// Qt's offscreen platform, on which the tests run, has no window manager: it says so
// when asked to raise a window, grab the keyboard for a menu or pass size hints on,
// which a real desktop does. These say nothing about the program.
bool OffscreenOnly(const QString& text) {
    static const QStringList unsupported = {
        QStringLiteral("This plugin does not support raise()"),
        QStringLiteral("This plugin does not support grabbing the keyboard"),
        QStringLiteral("This plugin does not support propagateSizeHints()"),
    };
    return QGuiApplication::platformName() == QLatin1String("offscreen") &&
           unsupported.contains(text);
}

// Text in a script that no installed font covers (help topics may hold any): Qt says
// so of each font it tries in vain. Which fonts a machine has is none of the program's
// doing; the text shows as well as those fonts allow.
bool NoFontForScript(const QString& text) {
    return text.trimmed().startsWith(QLatin1String("OpenType support missing for "));
}

void FailOnWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) &&
        !OffscreenOnly(text) && !NoFontForScript(text)) {
        ADD_FAILURE() << "Qt " << (type == QtWarningMsg ? "warning" : "error") << ": "
                      << text.toStdString();
    }
    if (defaultOutput) {
        defaultOutput(type, context, text);
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    defaultOutput = qInstallMessageHandler(FailOnWarning);
    // A desktop session gives every program a private runtime folder; without one Qt
    // warns and makes its own.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    TApplication application;
    Application->Initialize(argv[0]);
    Application->Title = "Orvenna";
    return RUN_ALL_TESTS();
}
