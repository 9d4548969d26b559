// The result to keep: the three commands of the «Тест» menu, offered only while a result
// is shown, and the one text they carry, saved as text or PDF, printed, or copied.
#include "MainWindowFixture.h"

#include "FailureMessage.h"
#include "Printing.h"
#include "Result.h"
#include "SavingFiles.h"

#include "Accessibility.h"
#include "AnnouncedWords.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <climits>

using namespace orvenna_test;

namespace {

class ResultTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // The commands' keys reach the active window.
        Form1->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
        SetFailureMessageHandler([this](const QString& text) { failures << text; });
        SetSaveFileNameHandler([this](const QString& suggested) {
            this->suggested = suggested;
            return answer;
        });
    }
    void TearDown() override {
        SetFailureMessageHandler({});
        SetSaveFileNameHandler({});
        MainWindowTest::TearDown();
    }

    // A whole test: the circle first, then the square, the zigzag, the triangle and the
    // rectangle.
    void TakeWholeTest() {
        for (int i : {3, 1, 5, 2, 4}) {
            Choose(i);
        }
        ASSERT_TRUE(TestDone);
    }

    // Saves through the Save command, the dialog answering `name` in the test's folder.
    QString SaveAs(const QString& name) {
        answer = name.isEmpty() ? QString() : folder.filePath(name);
        Form1->Save1->trigger();
        return answer;
    }

    static QString ExpectedText() {
        return "Вельмарский тест Тервальд\nДата: " + QDate::currentDate().toString("dd.MM.yyyy") +
               "\n\nПорядок фигур:\n1. Круг\n2. Квадрат\n3. Зигзаг\n4. Треугольник\n"
               "5. Прямоугольник\n\n" +
               ResultText("Круг").join('\n') + "\n";
    }

    QTemporaryDir folder;
    QStringList failures;
    QString suggested;
    QString answer;
};

QList<QAction*> Commands() {
    return {Form1->Save1, Form1->Print1, Form1->Copy1};
}

bool AllEnabled(bool enabled) {
    for (QAction* command : Commands()) {
        if (command->isEnabled() != enabled) {
            return false;
        }
    }
    return true;
}

QStringList FilesIn(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

TEST_F(ResultTest, TheCommandsAreOfferedOnlyWhileAResultIsShown) {
    EXPECT_TRUE(AllEnabled(false)) << "at the start";
    Choose(3);
    Choose(1);
    EXPECT_TRUE(AllEnabled(false)) << "while ranking";
    Choose(5);
    Choose(2);
    Choose(4);
    EXPECT_TRUE(AllEnabled(true)) << "with the result";
    Form1->N1->trigger();
    EXPECT_TRUE(AllEnabled(false)) << "after «Начать заново»";
    // A disabled command's key does nothing.
    QGuiApplication::clipboard()->setText("before");
    Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST_F(ResultTest, TheTextNamesTheTestTheDateTheRankingAndTheMessagesAsShown) {
    TakeWholeTest();
    EXPECT_EQ(ResultText(CurrentResult(QDate::currentDate())), ExpectedText());
    Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), ExpectedText())
        << "Ctrl+Shift+C copies it whole";
}

TEST_F(ResultTest, SavingAsTextWritesTheSameTextInUtf8AndOffersTheDatedPdfInDocuments) {
    TakeWholeTest();
    const QString path = SaveAs("результат.txt");
    EXPECT_EQ(suggested, QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                             .filePath("Результат теста " +
                                       QDate::currentDate().toString("yyyy-MM-dd") + ".pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), ExpectedText());
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_EQ(FilesIn(folder.path()), QStringList{"результат.txt"}) << "no file left beside it";
}

TEST_F(ResultTest, SavingAsPdfWritesAPdfAndCancellingWritesNothing) {
    TakeWholeTest();
    SaveAs("");
    EXPECT_TRUE(FilesIn(folder.path()).isEmpty());
    const QString path = SaveAs("результат.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-")) << pdf.left(16).toStdString();
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

// A screen reader says where the result went, with the object it is told focused next
// (its description, or an announcement right after it).
TEST_F(ResultTest, AScreenReaderIsToldWhereTheResultWasSaved) {
    TakeWholeTest();
    static QStringList* said = nullptr;
    QStringList descriptions;
    said = &descriptions;
    WatchAccessibility([](QAccessibleEvent* event) {
        if (said) {
            *said << AnnouncedWords(event);
        }
    });
    const QString path = SaveAs("результат.txt");
    const QString expected = "Результат сохранён: " + QDir::toNativeSeparators(path);
    EXPECT_TRUE(QTest::qWaitFor([&] { return descriptions.contains(expected); }, 5000))
        << descriptions.join(" | ").toStdString();
    WatchAccessibility(nullptr);
    said = nullptr;
}

// Where nothing can be written, the user is told what and where, nothing is written, and
// a file that was there stays as it was.
TEST_F(ResultTest, AFailedSaveSaysWhatAndWhereAndWritesNothing) {
    TakeWholeTest();
    ASSERT_TRUE(QDir(folder.path()).mkdir("папка.pdf"));
    const struct {
        QString path;
        QString says;
    } cases[] = {
        {folder.filePath("папка.pdf"), "это папка"},
        {folder.filePath("нет такой/результат.pdf"), "папки «" + folder.filePath("нет такой")},
        {"/proc/результат.pdf", "/proc"},
    };
    for (const auto& c : cases) {
        failures.clear();
        answer = c.path;
        Form1->Save1->trigger();
        ASSERT_EQ(failures.size(), 1) << c.path.toStdString();
        EXPECT_TRUE(failures[0].startsWith("Результат не сохранён: ")) << failures[0].toStdString();
        EXPECT_TRUE(failures[0].contains(c.says)) << failures[0].toStdString();
        EXPECT_FALSE(QFileInfo(c.path).isFile()) << c.path.toStdString();
    }
    EXPECT_EQ(FilesIn(folder.path()), QStringList{"папка.pdf"});
    EXPECT_TRUE(FilesIn(folder.filePath("папка.pdf")).isEmpty());
}

// A page that records what is drawn on it, as a printer or a PDF receives it: shapes as
// paths, where they land on the page, and texts.
class TRecordingPage : public QPagedPaintDevice, public QPaintEngine {
  public:
    TRecordingPage() : QPagedPaintDevice(nullptr), QPaintEngine(AllFeatures) {}
    bool newPage() override { return false; }
    QPaintEngine* paintEngine() const override { return const_cast<TRecordingPage*>(this); }
    int metric(PaintDeviceMetric m) const override {
        const QSize a4 = QPageSize(QPageSize::A4).sizePixels(kDpi);
        switch (m) {
        case PdmWidth:
            return a4.width();
        case PdmHeight:
            return a4.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return kDpi;
        case PdmWidthMM:
            return 210;
        case PdmHeightMM:
            return 297;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default: // what later Qt versions add: the pixel ratio in parts, which falls back to 1
            return 0;
        }
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyTransform) {
            transform_ = state.transform();
        }
    }
    void drawPath(const QPainterPath& path) override {
        shapes.push_back(transform_.map(path).boundingRect());
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++pixmaps; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
        ++pixmaps;
    }
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return User; }

    static constexpr int kDpi = 1200;
    std::vector<QRectF> shapes; // in device pixels
    QStringList texts;
    int pixmaps = 0;

  private:
    QTransform transform_;
};

// The page: the five figures as shapes (no picture of the screen) in their ranked order,
// each its own width apart as in the window, and the same text as the other two carry.
TEST_F(ResultTest, ThePageDrawsTheFiguresAsShapesInRankedOrderWithTheText) {
    TakeWholeTest();
    TRecordingPage page;
    PaintResult(page, CurrentResult(QDate::currentDate()));
    EXPECT_EQ(page.pixmaps, 0);
    ASSERT_EQ(page.shapes.size(), 5u);
    const qreal unit = TRecordingPage::kDpi / 96.0;
    const int widths[] = {50, 50, 60, 50, 90}; // circle, square, zigzag, triangle, rectangle
    for (int r = 0; r < 5; ++r) {
        EXPECT_NEAR(page.shapes[r].width(), widths[r] * unit, 2 * unit) << "rank " << r + 1;
        if (r > 0) {
            EXPECT_NEAR(page.shapes[r].left() - page.shapes[r - 1].right(), 25 * unit, 2 * unit);
        }
    }
    // Long paragraphs are wrapped into lines of their own.
    const QString drawn = page.texts.join(' ').simplified();
    for (const QString& line : ExpectedText().split('\n', Qt::SkipEmptyParts)) {
        EXPECT_TRUE(drawn.contains(line.simplified())) << line.toStdString();
    }
}
