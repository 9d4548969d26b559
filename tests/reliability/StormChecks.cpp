/*
 * Checks that the main window is consistent after each storm event. CheckWindow runs its checks in
 * a fixed order: the table invariant, titles, texts, cursor, responsiveness, then the figures'
 * band. It returns the first one that fails, with a category and a detail, or an empty TFailure if
 * all hold. ExpectedBand redraws the band from the current table so it can be compared pixel for
 * pixel with what the client shows.
 */
#include "StormChecks.h"

#include "MainWindowFixture.h"

#include <QApplication>
#include <sstream>

namespace orvenna_test {

namespace {

// Finds the place at which `figure` stands in Ranking[1..5], or returns 0 if it has no rank yet.
int RankOf(int figure) {
    for (int r = 1; r <= 5; ++r) {
        if (Ranking[r] == figure) {
            return r;
        }
    }
    return 0;
}

} // namespace

TFailure CheckWindow(Qt::MouseButtons buttons, bool keyHighlight) {
    if (const std::string broken = BrokenInvariant(); !broken.empty()) {
        return {"figure table", broken};
    }
    for (int i = 1; i <= 5; ++i) {
        const QString title = Figures[i].Title.ToUnicode();
        // During the test every figure keeps its own name; once the test is done, its title must
        // be its rank as a number.
        if (!TestDone && title != FigureName(std::uint8_t(i))) {
            return {"titles", "figure " + std::to_string(i) + " is titled " + title.toStdString() +
                                  " during the test"};
        }
        if (TestDone && title != QString::number(i == 0 ? 0 : RankOf(i))) {
            return {"titles",
                    "figure " + std::to_string(i) + " is not titled with its rank on the result"};
        }
    }

    // The texts are those of the state the run is in.
    const QStringList lines = MemoLines();
    const QString status = Status();
    // The expected text depends on the state: the result text naming the first-ranked figure once
    // done, the start text before the first choice (NextRank 1), and the ranking text otherwise.
    const bool messagesRight = TestDone        ? lines == ResultText(FigureName(Ranking[1]))
                               : NextRank == 1 ? lines == kStartText
                                               : lines == kRankingText;
    if (!messagesRight) {
        return {"messages", "the message area shows \"" + lines.join(" | ").toStdString() +
                                "\" with NextRank " + std::to_string(NextRank)};
    }
    if (status != (TestDone ? kResultStatus : kStartStatus)) {
        return {"status", "the status bar says \"" + status.toStdString() + "\" with NextRank " +
                              std::to_string(NextRank)};
    }
    // A highlight set by a key may leave the cursor as it was, so only a mouse highlight requires
    // the hand cursor.
    if (HotFigure != 0 && !keyHighlight && Form1->Cursor() != crHandPoint) {
        return {"cursor", "a highlighted figure without the hand cursor"};
    }

    // Still responsive: the event loop runs, no window holds the program modal, and
    // no capture outlives the buttons.
    bool answered = false;
    // The call is queued, so it runs only if processEvents actually dispatches the event loop; a
    // blocked loop leaves `answered` false.
    QMetaObject::invokeMethod(
        qApp, [&answered] { answered = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    if (!answered) {
        return {"responsive", "a queued call did not run"};
    }
    if (QApplication::activeModalWidget() != nullptr || AboutBox->isVisible()) {
        return {"responsive", "a modal window stayed open"};
    }
    if (!Form1->isVisible() || !Form1->isEnabled()) {
        return {"responsive", "the main window is hidden or disabled"};
    }
    // The client's capture has to end with the left button's release, and any widget grab has to
    // end once no button at all is held.
    if (!(buttons & Qt::LeftButton) && Form1->Client->MouseCaptured()) {
        return {"responsive", "the mouse stays captured with the left button up"};
    }
    if (buttons == Qt::NoButton && QWidget::mouseGrabber() != nullptr) {
        return {"responsive", "a widget keeps the mouse grabbed with no button down"};
    }

    // Only the top 87 rows are compared, the height ExpectedBand draws.
    if (Form1->Client->Surface().copy(0, 0, Form1->Client->width(), 87) != ExpectedBand()) {
        return {"picture", "the figures' band does not show the table as it stands"};
    }
    // An empty Category converts to false, meaning no check failed.
    return {};
}

// The figure table and the run's variables as text, to see whether anything changed.
std::string TableText() {
    std::ostringstream text;
    for (int i = 1; i <= 5; ++i) {
        const TFigure& f = Figures[i];
        text << f.Title.ToUnicode().toStdString() << ' ' << int(f.Kind) << ' ' << f.Color << ' '
             << f.Bounds.Left << ' ' << f.Bounds.Right << ';';
    }
    text << int(HotFigure) << ' ' << int(NextRank) << ' ' << TestDone;
    return text.str();
}

// What the figures' band must show for the table as it stands.
QImage ExpectedBand() {
    // The image is filled and the brush set to the button face colour, and it uses the main canvas
    // font, so only DrawFigures' output differs from a blank band.
    QImage image(Form1->Client->width(), 87, QImage::Format_RGB32);
    image.fill(ColorToRGB(clBtnFace));
    TCanvas canvas(&image);
    canvas.Brush.Color = clBtnFace;
    canvas.Font = Form1->Canvas->Font;
    DrawFigures(&canvas);
    return image;
}

} // namespace orvenna_test
