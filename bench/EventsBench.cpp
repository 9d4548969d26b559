// The cost of the main window's events, each measured through the layer as the window
// system would deliver it, against a floor measured in the same run: QPainter drawing
// the same five outlines and titles straight into an image of the client area's size.
//
//   orvenna_events_bench [Google Benchmark options]   timings, then each ratio to the floor
//   orvenna_events_bench --callgrind=OPERATION        one operation between callgrind's
//                                                     collection toggles (run it under
//                                                     valgrind --collect-atstart=no):
//                                                     highlight, highlight-paint, repaint,
//                                                     choice or floor
//   orvenna_events_bench --images=FILE.png            the surface after a highlight move
//                                                     and the floor's image, side by side
#include "Forms.h"
#include "HelpViewer.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "WinHelp.h"

#include <QPainter>
#include <QTextEdit>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <valgrind/callgrind.h>

namespace {

constexpr int kBandY = 35;    // inside the band of the figures (rows 10 to 60)
constexpr int kOutsideY = 70; // between the figures' titles and the text box

TClientArea* Area() {
    return Form1->ClientArea();
}

int CentreX(int figure) {
    return (Figures[figure].Bounds.Left + Figures[figure].Bounds.Right) / 2;
}

void Fail(benchmark::State& state, const char* what) {
    state.SkipWithError(what);
}

// The mouse moves inside the band from one figure to the next: the old figure turns
// black, the new one red, and all five are drawn again into the surface.
void MoveInsideBand(int step) {
    Area()->MouseMove(Qt::NoButton, Qt::NoModifier, CentreX(1 + (step & 1)), kBandY);
}

void BM_HighlightMove(benchmark::State& state) {
    Form1->N1Click();
    int step = 0;
    for (auto _ : state) {
        MoveInsideBand(step++);
    }
    if (HotFigure == 0 || Figures[HotFigure].Color != clRed) {
        Fail(state, "the move highlighted no figure");
    }
}

// The mouse moves outside the band while no figure is highlighted: nothing is drawn.
void BM_MoveOutsideBand(benchmark::State& state) {
    Form1->N1Click();
    for (auto _ : state) {
        Area()->MouseMove(Qt::NoButton, Qt::NoModifier, 200, kOutsideY);
    }
    if (HotFigure != 0) {
        Fail(state, "a figure is highlighted");
    }
}

// The mouse button is released over the highlighted figure: it is chosen at the rank
// given by the argument (rank 1 also replaces the messages) and disappears.
void BM_Choice(benchmark::State& state) {
    const auto rank = std::uint8_t(state.range(0));
    Form1->N1Click();
    for (auto _ : state) {
        Figures[1].Color = clRed;
        HotFigure = 1;
        NextRank = rank;
        Area()->MouseRelease(Qt::LeftButton, Qt::NoButton, Qt::NoModifier, CentreX(1), kBandY);
    }
    if (Figures[1].Color != clBtnFace || Ranking[rank] != 1 || NextRank != rank + 1) {
        Fail(state, "the figure was not chosen");
    }
    Form1->N1Click();
}

// The window system asks for the whole client area again (an expose or a restore):
// it is erased, the paint handler draws the figures, and the area and its controls
// are painted to the window.
void BM_Repaint(benchmark::State& state) {
    Form1->N1Click();
    for (auto _ : state) {
        Area()->Invalidate();
        Area()->repaint();
    }
}

// The floor: one QPainter draws the five outlines (the first in red) and the five
// titles straight into an image of the client area's size.
struct Floor {
    QImage image;
    QFont font;
    QColor face;
    QString titles[6];
    QPoint titleAt[6];

    Floor()
        : image(Area()->size(), QImage::Format_RGB32), font(Form1->Canvas->Font.Face),
          face(ColorToRGB(clBtnFace)) {
        image.fill(face);
        const QFontMetrics metrics(font);
        for (int i = 1; i <= 5; ++i) {
            const TRect& b = Figures[i].Bounds;
            titles[i] = Figures[i].Title;
            const int width = metrics.horizontalAdvance(titles[i]);
            titleAt[i] =
                QPoint(b.Left + (b.Right - b.Left - width) / 2, b.Bottom + 5 + metrics.ascent());
        }
    }

    void Draw() {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setBrush(face);
        painter.setBackground(face);
        painter.setBackgroundMode(Qt::OpaqueMode);
        for (int i = 1; i <= 5; ++i) {
            const TRect& b = Figures[i].Bounds;
            const QRect box(b.Left, b.Top, b.Right - b.Left - 1, b.Bottom - b.Top - 1);
            painter.setPen(QPen(i == 1 ? Qt::red : Qt::black, 0));
            switch (i) {
            case 1:
            case 4:
                painter.drawRect(box);
                break;
            case 2:
                painter.drawPolyline(QPolygon({box.bottomLeft(), QPoint(box.center().x(), b.Top),
                                               box.bottomRight(), box.bottomLeft()}));
                break;
            case 3:
                painter.drawEllipse(box);
                break;
            default:
                painter.drawPolyline(
                    QPolygon({QPoint(b.Left, b.Top + 8), QPoint(b.Left + 25, b.Top),
                              QPoint(b.Left + 7, b.Top + 21), QPoint(b.Left + 45, b.Top + 8),
                              QPoint(b.Left + 8, b.Top + 35), QPoint(b.Left + 58, b.Top + 15),
                              QPoint(b.Left + 27, b.Top + 42), QPoint(b.Left + 59, b.Top + 29),
                              QPoint(b.Left + 40, b.Top + 50), QPoint(b.Left + 60, b.Top + 42)}));
                break;
            }
            painter.drawText(titleAt[i], titles[i]);
        }
    }
};

void BM_Floor(benchmark::State& state) {
    Form1->N1Click();
    Floor floor;
    for (auto _ : state) {
        floor.Draw();
        benchmark::DoNotOptimize(floor.image.constBits());
    }
    if (floor.image.pixel(Figures[1].Bounds.Left, kBandY) != QColor(Qt::red).rgb()) {
        Fail(state, "the floor drew no outline");
    }
}

// The floor of a first choice, whose messages change: the floor's drawing, and the same
// messages set on a plain text box of the same size, shown in a window of its own.
void BM_FloorWithText(benchmark::State& state) {
    Form1->N1Click();
    Floor floor;
    QTextEdit box;
    box.setReadOnly(true);
    box.setFixedSize(Form1->Memo1->size());
    box.setFont(Form1->Memo1->font());
    box.show();
    const QString text =
        QStringLiteral("Проранжируйте оставшиеся фигуры в порядке вашего предпочтения\n\n"
                       "Последняя фигура, которую вы выберите, будет явно не вашей формой\n");
    QCoreApplication::processEvents();
    for (auto _ : state) {
        floor.Draw();
        box.setPlainText(text);
        benchmark::DoNotOptimize(floor.image.constBits());
    }
    if (box.toPlainText() != text) {
        Fail(state, "the text box does not hold the messages");
    }
}

BENCHMARK(BM_HighlightMove)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_MoveOutsideBand)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Choice)->Arg(1)->Arg(3)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Repaint)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Floor)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FloorWithText)->Unit(benchmark::kNanosecond);

// Shows the usual console report and keeps each benchmark's median CPU time (or its
// only time, when it ran once).
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> medians; // name -> ns

    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred) {
                continue;
            }
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[name] = run.GetAdjustedCPUTime();
                fromMedian_[name] = true;
            } else if (run.run_type == Run::RT_Iteration && !fromMedian_[name]) {
                medians[name] = run.GetAdjustedCPUTime();
            }
        }
    }

  private:
    std::map<std::string, bool> fromMedian_;
};

// Runs one operation with callgrind collecting, after enough of them to warm every cache.
int CountInstructions(const char* what) {
    Form1->N1Click();
    if (std::strcmp(what, "highlight") == 0) {
        for (int step = 0; step < 64; ++step) {
            MoveInsideBand(step);
        }
        CALLGRIND_TOGGLE_COLLECT;
        MoveInsideBand(64);
        CALLGRIND_TOGGLE_COLLECT;
        return HotFigure == 1 ? 0 : 1;
    }
    // The move as the window shows it: the handler, then the paint it asked for.
    if (std::strcmp(what, "highlight-paint") == 0) {
        for (int step = 0; step < 64; ++step) {
            MoveInsideBand(step);
            QCoreApplication::processEvents();
        }
        CALLGRIND_TOGGLE_COLLECT;
        MoveInsideBand(64);
        QCoreApplication::processEvents();
        CALLGRIND_TOGGLE_COLLECT;
        return 0;
    }
    if (std::strcmp(what, "repaint") == 0) {
        for (int step = 0; step < 64; ++step) {
            Area()->Invalidate();
            Area()->repaint();
        }
        CALLGRIND_TOGGLE_COLLECT;
        Area()->Invalidate();
        Area()->repaint();
        CALLGRIND_TOGGLE_COLLECT;
        return 0;
    }
    if (std::strcmp(what, "choice") == 0) {
        for (int step = 0; step <= 64; ++step) {
            Figures[1].Color = clRed;
            HotFigure = 1;
            NextRank = 1;
            if (step == 64) {
                CALLGRIND_TOGGLE_COLLECT;
            }
            Area()->MouseRelease(Qt::LeftButton, Qt::NoButton, Qt::NoModifier, CentreX(1), kBandY);
        }
        CALLGRIND_TOGGLE_COLLECT;
        return Figures[1].Color == clBtnFace ? 0 : 1;
    }
    // The help window's first topic: the window made, the topic read and shown.
    if (std::strcmp(what, "help") == 0) {
        CALLGRIND_TOGGLE_COLLECT;
        ShowHelpTopic(Form1, QStringLiteral("Base.db"), 10);
        QCoreApplication::processEvents();
        CALLGRIND_TOGGLE_COLLECT;
        return HelpViewerWindow() && HelpViewerWindow()->Error() == THelpError::None ? 0 : 1;
    }
    if (std::strcmp(what, "floor") == 0) {
        Floor floor;
        for (int step = 0; step < 64; ++step) {
            floor.Draw();
        }
        CALLGRIND_TOGGLE_COLLECT;
        floor.Draw();
        CALLGRIND_TOGGLE_COLLECT;
        return 0;
    }
    std::fprintf(stderr, "unknown operation: %s\n", what);
    return 2;
}

// Saves what a highlight move leaves in the surface and what the floor draws, side by side.
int SaveImages(const QString& path) {
    Form1->N1Click();
    MoveInsideBand(0);
    Floor floor;
    floor.Draw();
    const QImage& surface = Area()->Surface();
    QImage both(surface.width() * 2 + 10, surface.height(), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, surface);
    painter.drawImage(surface.width() + 10, 0, floor.image);
    painter.end();
    return both.save(path) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TApplication application;
    Application->Initialize(argv[0]);
    Application->Title = "Orvenna";
    SetHelpHandler([](const THelpCall&) {});
    Application->CreateForm(Form1);
    Application->CreateForm(AboutBox);
    Form1->show();
    Form1->activateWindow();
    QCoreApplication::processEvents();

    const char* prefix = "--callgrind=";
    if (argc == 2 && std::strncmp(argv[1], prefix, std::strlen(prefix)) == 0) {
        return CountInstructions(argv[1] + std::strlen(prefix));
    }
    const char* images = "--images=";
    if (argc == 2 && std::strncmp(argv[1], images, std::strlen(images)) == 0) {
        return SaveImages(QString::fromLocal8Bit(argv[1] + std::strlen(images)));
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Each handler's median against the floor's, as lines the bench script reads.
    const auto floor = reporter.medians.find("BM_Floor");
    if (floor == reporter.medians.end() || floor->second <= 0) {
        std::fprintf(stderr, "the floor was not measured\n");
        return 1;
    }
    std::printf("\n");
    for (const auto& [name, ns] : reporter.medians) {
        std::printf("EVENT %s %.0f %.3f\n", name.c_str(), ns, ns / floor->second);
    }
    return 0;
}
