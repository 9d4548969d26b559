// Printing through the print module, which the program loads on first use: where it is
// looked for, what the user is told where it cannot be had, and a print through the
// real dialog; and Qt's own strings in Russian.
#include "MainWindowFixture.h"

#include "FailureMessage.h"
#include "Printing.h"
#include "QtTranslations.h"

#include <QDialog>
#include <QLineEdit>
#include <QPagedPaintDevice>
#include <QPainter>
#ifdef Q_OS_WIN
#include <QPrinterInfo>
#endif
#include <QTemporaryDir>
#include <QTimer>

using namespace orvenna_test;

namespace {

using PrintingTest = MainWindowTest;

// Catches what the user would be told in a message box, for the length of a test.
class FailureMessages {
  public:
    FailureMessages() {
        SetFailureMessageHandler([this](const QString& text) { texts << text; });
    }
    ~FailureMessages() { SetFailureMessageHandler({}); }
    QStringList texts;
};

#ifdef Q_OS_WIN
constexpr char kModuleFile[] = "orvenna_print.dll";
#else
constexpr char kModuleFile[] = "orvenna_print.so";
#endif

} // namespace

TEST(PrintModuleFolders, BesideTheProgramThenTheInstalledTreesLibraryFolder) {
    EXPECT_EQ(PrintModuleFolders("/opt/orvenna/bin"),
              (QStringList{"/opt/orvenna/bin", "/opt/orvenna/lib/orvenna/plugins"}));
    EXPECT_EQ(PrintModuleName(), kModuleFile);
}

TEST_F(PrintingTest, WithoutTheModuleTheUserIsToldPrintingIsNotAvailableAndNothingIsDrawn) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    SetPrintModuleFolders({empty.path()});
    FailureMessages messages;
    bool painted = false;
    EXPECT_FALSE(
        PrintThroughDialog(Form1, "Результат", [&](QPagedPaintDevice&) { painted = true; }));
    SetPrintModuleFolders({});
    EXPECT_FALSE(painted);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("Печать недоступна"))
        << messages.texts[0].toStdString();
    EXPECT_TRUE(messages.texts[0].contains(kModuleFile)) << messages.texts[0].toStdString();
}

TEST_F(PrintingTest, AModuleThatIsNoModuleIsToldAsNotAvailableToo) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile fake(folder.filePath(PrintModuleName()));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();
    SetPrintModuleFolders({folder.path()});
    FailureMessages messages;
    EXPECT_FALSE(PrintThroughDialog(Form1, "Результат", [](QPagedPaintDevice&) {}));
    SetPrintModuleFolders({});
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("Печать недоступна"));
}

#ifdef Q_OS_WIN
// Windows' own dialog prints to printers only: with none installed, the user is told so
// rather than shown nothing, and nothing is drawn.
TEST_F(PrintingTest, WithoutAPrinterTheUserIsToldSoAndNothingIsDrawn) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) {
        GTEST_SKIP() << "a printer is installed: its dialog would wait for a user";
    }
    FailureMessages messages;
    bool painted = false;
    EXPECT_FALSE(
        PrintThroughDialog(Form1, "Результат", [&](QPagedPaintDevice&) { painted = true; }));
    EXPECT_FALSE(painted);
    EXPECT_EQ(messages.texts,
              QStringList{"Печать недоступна: в системе не установлен ни один принтер."});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
#else
// The real module and its dialog, accepted as it stands: with no printer set up, the
// dialog prints to a PDF file of the document's name.
TEST_F(PrintingTest, TheRealDialogPrintsWhatThePainterDrawsAndCancelPrintsNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath("printed.pdf");
    for (const bool accept : {false, true}) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Печать") << "Qt's strings are in Russian";
            // Where the dialog offers a file, the test's file; else the printer's own.
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
                if (edit->objectName() == "filename") {
                    edit->setText(file);
                }
            }
            accept ? dialog->accept() : dialog->reject();
        });
        FailureMessages messages;
        int pages = 0;
        const bool printed = PrintThroughDialog(Form1, "Результат", [&](QPagedPaintDevice& device) {
            QPainter painter(&device);
            painter.drawText(QPointF(10, 10), "Круг");
            ++pages;
        });
        EXPECT_EQ(printed, accept);
        EXPECT_EQ(pages, accept ? 1 : 0);
        EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("\n").toStdString();
    }
    EXPECT_TRUE(QFile::exists(file));
}
#endif

TEST(QtTranslations, QtsOwnStringsAreRussianWhateverTheLocale) {
    ASSERT_TRUE(LoadQtTranslations()) << "qt6-translations-l10n is installed for the tests";
    EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Copy"), "&Копировать");
}
