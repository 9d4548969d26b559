// The help viewer behind WinHelpA: topics by context number, its one window, links,
// back and forward, bad help files, and a test run that the viewer cannot disturb.
#include "HelpFormat.h"
#include "HelpMarkup.h"
#include "HelpTestFiles.h"
#include "HelpViewerFixture.h"
#include "ImageTools.h"
#include "Memory.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Windows.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace help_test;

namespace {

// The longest any topic within the help format's bounds may take to show. The sanitizers
// make every instruction several times dearer, so their build allows four times as much:
// still far below the seconds and minutes that an unbounded topic took.
constexpr auto kWorstTopicBound = std::chrono::milliseconds(orvenna_test::kSanitized ? 2000 : 500);

// Collects every top-level widget that is a THelpViewer, whether shown or hidden, in the order
// QApplication lists them. Tests compare the result with a one-element vector to prove that only
// one viewer exists. That includes a viewer made ahead and still hidden, which HelpViewerWindow
// does not return until a topic has shown in it.
std::vector<THelpViewer*> ViewerWindows() {
    std::vector<THelpViewer*> viewers;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* viewer = qobject_cast<THelpViewer*>(widget)) {
            viewers.push_back(viewer);
        }
    }
    return viewers;
}

// Adds to the shared fixture a shell handler that records each TShellCall in shellCalls_. Link
// tests can then check exactly what would have been handed to ShellExecuteA, and in what order.
class HelpViewerTest : public HelpViewerFixture {
  protected:
    void SetUp() override {
        HelpViewerFixture::SetUp();
        // The lambda captures this, so it must be cleared in TearDown before the fixture goes
        // away. gtest makes a new fixture object for each test, so every test starts with
        // shellCalls_ empty.
        SetShellHandler([this](const TShellCall& call) { shellCalls_.push_back(call); });
    }

    void TearDown() override {
        HelpViewerFixture::TearDown();
        // Cleared only after the fixture has closed the viewer, so anything the closing viewer
        // hands to the shell still lands in this test's own vector.
        SetShellHandler(nullptr);
    }

    // Returns what WinHelpA returns. The tests expect 1 when the topic shows and 0 when the viewer
    // shows its error page instead.
    static BOOL Help(THelpContext context, const char* file = "Base.db", HWND owner = nullptr) {
        return WinHelpA(owner, file, HELP_CONTEXT, context);
    }

    // Throws rather than returning nullptr, so a test that expected a window stops with a message
    // instead of dereferencing null. gtest reports an exception that escapes a test body as that
    // test's failure.
    static THelpViewer& Viewer() {
        THelpViewer* viewer = HelpViewerWindow();
        if (viewer == nullptr) {
            throw std::logic_error("no viewer window");
        }
        return *viewer;
    }

    // Opens topic `context` and gives its text the keyboard focus; the text.
    static QTextBrowser* TextOfTopicWithTheFocus(THelpContext context) {
        // Null when WinHelpA does not return 1 or the window is never exposed. Callers assert the
        // pointer before asking whether it has the focus.
        THelpViewer* viewer = OpenFocused(context);
        return viewer ? viewer->Browser() : nullptr;
    }

    // Buttons are found by their visible text, so changing a button's caption means changing the
    // tests. The first match among all descendants is returned, and a missing caption throws.
    static QToolButton* Button(const QString& text) {
        for (QToolButton* button : Viewer().findChildren<QToolButton*>()) {
            if (button->text() == text) {
                return button;
            }
        }
        throw std::logic_error("no button " + text.toStdString());
    }

    // Clicks the link to `href` in the topic shown, with the mouse, where it is drawn.
    static void ClickLink(const QString& href) {
        QTextBrowser* browser = Viewer().Browser();
        // The click point comes from cursorRect, which only means something once the window is
        // shown and its text laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Viewer()));
        QTextDocument* document = browser->document();
        // A fragment is a run of characters sharing one format, so a link is a fragment whose
        // anchorHref equals href exactly. That is the target as the viewer rendered it, which for
        // mail links is the trimmed address, as the mail-link test shows.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.charFormat().anchorHref() != href) {
                    continue;
                }
                QTextCursor cursor(document);
                // Aims at the middle of the link so the click cannot land on its edge and hit the
                // text beside it. For example, a fragment at position 40 of length 8 gives
                // position 44.
                cursor.setPosition(fragment.position() + fragment.length() / 2);
                browser->setTextCursor(cursor);
                // Scrolls the link into the viewport. A link below the visible part would
                // otherwise give a point outside it, and the click would miss.
                browser->ensureCursorVisible();
                // cursorRect is in viewport coordinates, which is why the click goes to the
                // viewport rather than to the browser widget.
                const QPoint at = browser->cursorRect(cursor).center();
                QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
                return;
            }
        }
        FAIL() << "the topic has no link to " << href.toStdString();
    }

    // Every shell call made during the test, in order. Tests that check one link at a time clear
    // it before each link.
    std::vector<TShellCall> shellCalls_;
};

} // namespace

// kTopicTitles pairs each context number with its expected title. Besides the title, each text
// must pass 1500 characters, so a topic that shows only its heading fails.
TEST_F(HelpViewerTest, ShowsTheTopicOfEachContextNumber) {
    QWidget owner;
    for (const auto& [context, title] : kTopicTitles) {
        SCOPED_TRACE(context);
        EXPECT_EQ(Help(context, "Base.db", &owner), 1);
        EXPECT_EQ(Viewer().Context(), context);
        EXPECT_EQ(Viewer().Error(), THelpError::None);
        EXPECT_EQ(Viewer().Title(), title);
        // The window title is a fixed prefix followed by the topic's own title.
        EXPECT_EQ(Viewer().windowTitle(), "Справка — " + title);
        EXPECT_TRUE(Viewer().Text().startsWith(title + "\n"))
            << Viewer().Text().left(80).toStdString();
        EXPECT_GT(Viewer().Text().size(), 1500);
    }
}

// The owner's family is taken but not its 11-pixel size: the shown font keeps the application
// font's point size. The application font itself must stay as it was.
TEST_F(HelpViewerTest, TopicsShowInTheTypefaceOfTheirOwnersWindowAtTheDesktopsSize) {
    QWidget owner;
    QFont face(QStringLiteral("DejaVu Sans Condensed"));
    face.setPixelSize(11);
    owner.setFont(face);
    const QFont desktop = QApplication::font();
    // ASSERT_TRUE accepts any nonzero BOOL, unlike the EXPECT_EQ against 1 used elsewhere.
    ASSERT_TRUE(Help(10, "Base.db", &owner));
    const QFont shown = Viewer().Browser()->document()->defaultFont();
    EXPECT_EQ(shown.family(), "DejaVu Sans Condensed");
    EXPECT_EQ(shown.pointSizeF(), desktop.pointSizeF());
    EXPECT_EQ(QApplication::font(), desktop) << "the application's font is left as it was";
}

TEST_F(HelpViewerTest, OneWindowIsReusedAndBroughtForward) {
    QWidget owner;
    owner.show();
    Help(10, "Base.db", &owner);
    THelpViewer* first = HelpViewerWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isWindow());
    EXPECT_EQ(first->windowModality(), Qt::NonModal);
    EXPECT_TRUE(owner.isEnabled()) << "the viewer must not block its owner";
    // With no parent and no modality, the owner stays usable and does not own the viewer as a
    // child.
    EXPECT_EQ(first->parentWidget(), nullptr);

    Help(30, "Base.db", &owner);
    // Minimized between calls, the next help call must restore this same window rather than make
    // another.
    first->showMinimized();
    Help(60, "Base.db", &owner);
    EXPECT_EQ(HelpViewerWindow(), first);
    EXPECT_FALSE(first->isMinimized());
    // close only hides it: the same pointer comes back visible after the next call.
    first->close();
    EXPECT_FALSE(first->isVisible());
    Help(20, "Base.db", &owner);
    EXPECT_EQ(HelpViewerWindow(), first);
    EXPECT_TRUE(first->isVisible());
    // Exactly one viewer among the top-level widgets, so the close left no hidden window beside a
    // new one.
    EXPECT_EQ(ViewerWindows(), std::vector<THelpViewer*>{first});
    EXPECT_EQ(Viewer().Context(), 20u);
    // Every topic shown is in the history, the latest last.
    Viewer().Back();
    // The history is 10, 30, 60, 20, so Back from 20 reaches 60. The history outlived the close.
    EXPECT_EQ(Viewer().Context(), 60u);
}

TEST_F(HelpViewerTest, AViewerMadeAheadStaysHiddenUntilTheFirstTopicShowsInIt) {
    QWidget owner;
    // Prepared twice with the same owner, to show that the second call makes nothing new.
    PrepareHelpViewer(&owner);
    PrepareHelpViewer(&owner);
    const std::vector<THelpViewer*> ahead = ViewerWindows();
    ASSERT_EQ(ahead.size(), 1u) << "made once";
    EXPECT_FALSE(ahead[0]->isVisible());
    // HelpViewerWindow returns only a viewer that has shown a topic. The prepared one is reachable
    // only through ViewerWindows.
    EXPECT_EQ(HelpViewerWindow(), nullptr) << "no topic was asked for yet";

    ASSERT_EQ(Help(30, "Base.db", &owner), 1);
    EXPECT_EQ(HelpViewerWindow(), ahead[0]);
    EXPECT_TRUE(ahead[0]->isVisible());
    EXPECT_EQ(Viewer().Title(), "Круг");
    PrepareHelpViewer(&owner);
    EXPECT_EQ(ViewerWindows(), ahead) << "nothing more is made once the viewer exists";

    CloseHelpViewer();
    // After a close, preparing works again and makes exactly one window. The close that follows
    // must remove it even though it never showed a topic.
    PrepareHelpViewer(&owner);
    ASSERT_EQ(ViewerWindows().size(), 1u);
    CloseHelpViewer();
    EXPECT_TRUE(ViewerWindows().empty()) << "a viewer made ahead goes with the viewer";
}

TEST_F(HelpViewerTest, AViewerMadeAheadInAnotherTypefaceGivesWayToOneInTheOwners) {
    QWidget owner;
    PrepareHelpViewer(&owner);
    ASSERT_EQ(ViewerWindows().size(), 1u);
    // QPointer turns null when its widget is deleted. That is how the test tells a destroyed
    // window from one that is merely hidden.
    const QPointer<THelpViewer> ahead = ViewerWindows()[0];
    owner.setFont(QFont(QStringLiteral("DejaVu Sans Condensed")));

    ASSERT_EQ(Help(10, "Base.db", &owner), 1);
    EXPECT_TRUE(ahead.isNull()) << "the viewer made in the old typeface is gone";
    // Afterwards the only top-level viewer is the one now showing topic 10.
    EXPECT_EQ(ViewerWindows(), std::vector<THelpViewer*>{HelpViewerWindow()});
    EXPECT_EQ(Viewer().Browser()->document()->defaultFont().family(), "DejaVu Sans Condensed");
}

TEST_F(HelpViewerTest, FollowsALinkAndGoesBackAndForward) {
    Help(60);
    // With one topic in the history, both the back and forward buttons are disabled.
    EXPECT_FALSE(Button("Назад")->isEnabled());
    EXPECT_FALSE(Button("Вперёд")->isEnabled());

    // A topic: link names another topic of the same help by its context number.
    ClickLink("topic:30");
    EXPECT_EQ(Viewer().Context(), 30u);
    EXPECT_EQ(Viewer().Title(), "Круг");
    EXPECT_TRUE(Button("Назад")->isEnabled());
    EXPECT_FALSE(Button("Вперёд")->isEnabled());

    QTest::mouseClick(Button("Назад"), Qt::LeftButton);
    EXPECT_EQ(Viewer().Context(), 60u);
    EXPECT_FALSE(Button("Назад")->isEnabled());
    EXPECT_TRUE(Button("Вперёд")->isEnabled());

    QTest::mouseClick(Button("Вперёд"), Qt::LeftButton);
    EXPECT_EQ(Viewer().Context(), 30u);
    EXPECT_EQ(Viewer().Title(), "Круг");

    // A new link from an earlier topic drops the topics that lay ahead of it.
    ClickLink("topic:10");
    // Clicking from 30 while 30 is the latest gives 60, 30, 10. Two Backs return to 60, and the
    // link to 50 then replaces 30 and 10, leaving 60, 50.
    EXPECT_EQ(Viewer().Context(), 10u);
    Viewer().Back();
    Viewer().Back();
    EXPECT_EQ(Viewer().Context(), 60u);
    ClickLink("topic:50");
    EXPECT_EQ(Viewer().Context(), 50u);
    EXPECT_FALSE(Viewer().CanGoForward());
    Viewer().Back();
    EXPECT_EQ(Viewer().Context(), 60u);
    EXPECT_FALSE(Viewer().CanGoBack());

    // The keyboard's back and forward keys do the same.
    QTest::keyClick(&Viewer(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Viewer().Context(), 50u);
    QTest::keyClick(&Viewer(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Viewer().Context(), 60u);
    // None of the topic links reached the shell.
    EXPECT_TRUE(shellCalls_.empty());
}

TEST_F(HelpViewerTest, BackAndForwardReturnToWhereTheReaderWas) {
    Help(30);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Viewer()));
    QScrollBar* bar = Viewer().Browser()->verticalScrollBar();
    // The topic must be more than 100 pixels taller than the view, so that halfway, the top and 40
    // are three different places.
    ASSERT_GT(bar->maximum(), 100) << "the topic fits without scrolling";
    bar->setValue(bar->maximum() / 2);
    // Read back because setValue may clamp the value it is given.
    const int place = bar->value();

    Help(60);
    EXPECT_EQ(bar->value(), 0) << "a new topic opens at its top";
    bar->setValue(40);
    QTest::keyClick(&Viewer(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Viewer().Context(), 30u);
    // qWaitFor polls until the condition holds or its timeout ends, because the place may be
    // restored only after a later layout pass.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == place; }))
        << "Back went to " << bar->value() << ", not " << place;
    QTest::keyClick(&Viewer(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Viewer().Context(), 60u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 40; }))
        << "Forward went to " << bar->value() << ", not 40";
}

TEST_F(HelpViewerTest, TheArrowKeysMoveACaretThroughTheTextAndTabStillReachesTheLinks) {
    QTextBrowser* browser = TextOfTopicWithTheFocus(60);
    ASSERT_TRUE(browser && browser->hasFocus());

    const QString heading = "О тесте\n";
    QTest::keyClick(browser, Qt::Key_Down);
    // Down moves to the start of the second block: the title's length plus one for its newline.
    EXPECT_EQ(browser->textCursor().position(), heading.size()) << "Down: the next line";
    QTest::keyClick(browser, Qt::Key_End);
    // End moves more than 20 characters along that line, and moving the caret selects nothing.
    EXPECT_GT(browser->textCursor().position(), heading.size() + 20) << "End: the line's end";
    EXPECT_FALSE(browser->textCursor().hasSelection());
    QTest::keyClick(browser, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(browser->textCursor().position(), 0);
    // The caret is not drawn, before the title or anywhere, at 150 % (where a caret of no
    // width would be a line) as at 100 %: the text looks as it does without the focus.
    const QImage focused = orvenna_test::RenderedAt(browser->viewport(), 1.5);
    const QImage plain = browser->viewport()->grab().toImage();
    // Focusing the viewer window itself takes the focus from the text, so no caret should be drawn
    // in the images taken next.
    Viewer().setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(orvenna_test::RenderedAt(browser->viewport(), 1.5), focused)
        << "a caret line at 150 %";
    EXPECT_EQ(browser->viewport()->grab().toImage(), plain) << "a caret at 100 %";
    browser->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(browser, Qt::Key_Tab);
    // Tab selects the first link of the topic, whose text is what the selection holds.
    EXPECT_EQ(browser->textCursor().selectedText(), "квадрате");
    QTest::keyClick(browser, Qt::Key_Return);
    EXPECT_EQ(Viewer().Context(), 10u) << "Enter follows the link Tab reached";
}

TEST_F(HelpViewerTest, AltDownAndAltUpMoveTheCaretFromHeadingToHeading) {
    QTextBrowser* browser = TextOfTopicWithTheFocus(60);
    ASSERT_TRUE(browser && browser->hasFocus());
    QScrollBar* bar = browser->verticalScrollBar();
    // A scrollable topic is needed, so that the heading-in-view check proves the view follows the
    // caret.
    ASSERT_GT(bar->maximum(), 0) << "the topic fits the window: nothing to scroll to";

    // From the top, the topic's title, down through its headings and past the last, then
    // back up past the title.
    struct Press {
        Qt::Key key;
        QString heading;
    };
    // The expected heading after each press. The repeated last Down and last Up show that pressing
    // past the last heading, or past the title, leaves the caret where it was.
    const Press presses[] = {
        {Qt::Key_Down, "Как проходить тест"},
        {Qt::Key_Down, "Как читать результат"},
        {Qt::Key_Down, "Фигуры"},
        {Qt::Key_Down, "Фигуры"},
        {Qt::Key_Up, "Как читать результат"},
        {Qt::Key_Up, "Как проходить тест"},
        {Qt::Key_Up, "О тесте"},
        {Qt::Key_Up, "О тесте"},
    };
    int step = 0;
    for (const Press& press : presses) {
        // The step's index is the trace, so a failure names the press that caused it.
        SCOPED_TRACE(step++);
        QTest::keyClick(browser, press.key, Qt::AltModifier);
        const QTextCursor caret = browser->textCursor();
        EXPECT_EQ(caret.block().text(), press.heading);
        EXPECT_EQ(caret.positionInBlock(), 0) << "the caret is at the heading's start";
        EXPECT_FALSE(caret.hasSelection());
        EXPECT_EQ(Viewer().Context(), 60u) << "Alt+Up and Alt+Down go nowhere else";
        const QRect shown = browser->viewport()->rect();
        // cursorRect and the viewport's rect are both in viewport coordinates.
        EXPECT_TRUE(shown.contains(browser->cursorRect().center())) << "the heading is in view";
    }

    // From the middle of a paragraph, and from a link Tab selected, the next heading.
    QTest::keyClick(browser, Qt::Key_Down);
    QTest::keyClick(browser, Qt::Key_Right);
    QTest::keyClick(browser, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(browser->textCursor().block().text(), "Как проходить тест");
    QTest::keyClick(browser, Qt::Key_Home, Qt::ControlModifier);
    // From a selected link, Alt+Down must drop the selection and go to the heading that follows
    // the link.
    QTest::keyClick(browser, Qt::Key_Tab);
    ASSERT_EQ(browser->textCursor().selectedText(), "квадрате");
    QTest::keyClick(browser, Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(browser->textCursor().hasSelection());
    EXPECT_EQ(browser->textCursor().block().text(), "Как проходить тест");
}

TEST_F(HelpViewerTest, KeysZoomTheTextAndClose) {
    Help(60);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Viewer()));
    const qreal normal = Viewer().Browser()->font().pointSizeF();
    struct Step {
        QKeyCombination key;
        int zoom;
    };
    // Each key and the Zoom it must leave. Ctrl+= zooms in just as Ctrl++ does, and Ctrl+0 returns
    // to zero.
    const Step steps[] = {{Qt::CTRL | Qt::Key_Plus, 1},   {Qt::CTRL | Qt::Key_Equal, 2},
                          {Qt::CTRL | Qt::Key_0, 0},      {Qt::CTRL | Qt::Key_Minus, -1},
                          {Qt::CTRL | Qt::Key_Minus, -2}, {Qt::CTRL | Qt::Key_0, 0}};
    for (const Step& step : steps) {
        QTest::keyClick(Viewer().Browser(), step.key.key(), step.key.keyboardModifiers());
        EXPECT_EQ(Viewer().Zoom(), step.zoom) << QKeySequence(step.key).toString().toStdString();
        // One zoom step is one point: from a 9-point font, zoom -2 shows 7 points.
        EXPECT_EQ(Viewer().Browser()->font().pointSizeF(), normal + step.zoom);
    }
    // Forty presses is more than it takes to reach MinZoom, and Zoom must stop there.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(Viewer().Browser(), Qt::Key_Minus, Qt::ControlModifier);
    }
    EXPECT_EQ(Viewer().Zoom(), THelpViewer::MinZoom) << "the text does not shrink away";
    // Back to zero before the close keys are tried.
    QTest::keyClick(Viewer().Browser(), Qt::Key_0, Qt::ControlModifier);

    // Escape and Ctrl+W must each hide the window. Help(60) shows it again before each key.
    for (const QKeyCombination close : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
        Help(60);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Viewer()));
        QTest::keyClick(Viewer().Browser(), close.key(), close.keyboardModifiers());
        EXPECT_FALSE(Viewer().isVisible()) << QKeySequence(close).toString().toStdString();
    }
}

TEST_F(HelpViewerTest, OpensBesideItsOwnerAndWithinTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QRect owner; // the owner's place on the screen
    };
    // An owner near the top left, one near the right edge, and one as wide as the screen and 120
    // pixels tall at the top.
    const Case cases[] = {
        {"room on the right", QRect(area.left() + 10, area.top() + 10, 300, 200)},
        {"room on the left", QRect(area.right() - 310, area.top() + 10, 300, 200)},
        {"room below only", QRect(area.left(), area.top(), area.width(), 120)},
    };
    for (const Case& place : cases) {
        CloseHelpViewer();
        QWidget owner;
        owner.setGeometry(place.owner);
        owner.show();
        Help(60, "Base.db", &owner);
        const QRect viewer = Viewer().frameGeometry();
        EXPECT_TRUE(area.contains(viewer)) << place.name;
        // The viewer must keep off the top 60 pixels of its owner. For the full-width owner, that
        // means below it.
        const QRect top(owner.geometry().topLeft(), QSize(owner.width(), 60));
        EXPECT_FALSE(viewer.intersects(top)) << place.name;
    }
    // Never larger than the screen's available area.
    CloseHelpViewer();
    QWidget owner;
    // A 100×100 owner in the corner, to check that the viewer is never made taller or wider than
    // the available area.
    owner.setGeometry(area.left(), area.top(), 100, 100);
    owner.show();
    Help(60, "Base.db", &owner);
    EXPECT_LE(Viewer().frameGeometry().height(), area.height());
    EXPECT_LE(Viewer().frameGeometry().width(), area.width());
}

// Where neither side of its owner has room, the owner's window moves aside as far as the
// screen lets it, and the viewer stands beside it; where the screen cannot hold both side
// by side, the viewer keeps below the part the owner draws above its controls.
TEST_F(HelpViewerTest, OnASmallScreenTheOwnerMovesAsideOrKeepsItsTopInSight) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Help with no owner, only to read the viewer's narrowest width.
    Help(60, "Base.db", nullptr);
    const int narrowest = Viewer().Narrowest();
    EXPECT_GE(narrowest, THelpViewer::kNarrowest);
    // Narrowest is at least the class constant and at least the width the viewer's own layout
    // needs.
    EXPECT_GE(narrowest, Viewer().minimumSizeHint().width()) << "its buttons and field fit";
    struct Case {
        const char* name;
        int ownerWidth;
        bool beside; // whether both fit side by side
    };
    // Owner widths 20 pixels on either side of the limit. With a 1920-pixel area and a narrowest
    // of 400, an owner of 1500 leaves 420 beside it, while one of 1540 leaves 380.
    const Case cases[] = {
        {"room for both", area.width() - narrowest - 20, true},
        {"too narrow for both", area.width() - narrowest + 20, false},
    };
    for (const Case& place : cases) {
        CloseHelpViewer();
        QMainWindow owner;
        auto* drawn = new QWidget;
        auto* control = new QWidget(drawn);
        // The control starts 87 pixels down the central widget. In the narrow case the viewer must
        // keep off the owner's top 87 pixels, measured from its frame.
        control->setGeometry(0, 87, place.ownerWidth, 100);
        owner.setCentralWidget(drawn);
        owner.setGeometry(QRect(QPoint(), QSize(place.ownerWidth, 200)));
        // Centred, so neither side of the owner has room for the viewer without moving it.
        owner.move(area.center() - owner.rect().center());
        owner.show();
        const QPoint before = owner.pos();
        Help(60, "Base.db", &owner);
        const QRect viewer = Viewer().frameGeometry();
        const QRect main = owner.frameGeometry();
        EXPECT_TRUE(area.contains(viewer)) << place.name;
        EXPECT_TRUE(area.contains(main)) << place.name;
        if (place.beside) {
            // Side by side means no overlap with the owner's frame and at least the narrowest
            // width. The owner may have moved for this.
            EXPECT_FALSE(viewer.intersects(main)) << place.name;
            EXPECT_GE(viewer.width(), narrowest) << place.name;
        } else {
            EXPECT_EQ(owner.pos(), before) << place.name << ": the owner stays";
            const QRect top(main.topLeft(), QSize(main.width(), 87));
            EXPECT_FALSE(viewer.intersects(top)) << place.name;
        }
    }
}

TEST_F(HelpViewerTest, OnlyWebAndMailLinksGoToTheShell) {
    struct Case {
        const char* link;
        const char* handedOn; // what ShellExecuteA is given, or nullptr
    };
    // Each link and what the shell must be given. Mail links keep their first address and a
    // subject only, and a mail link with no address in its path is dropped. topic:abc and topic:0
    // do nothing.
    const Case cases[] = {
        {"https://example.org/page?a=1", "https://example.org/page?a=1"},
        {"http://example.org/", "http://example.org/"},
        {"mailto:support@example.org", "mailto:support@example.org"},
        // A mail link's recipient and subject only: no file attached, no one added.
        {"mailto:a@example.com?attach=/etc/passwd&cc=b@example.com", "mailto:a@example.com"},
        {"mailto:a@example.com?subject=Hi&attachment=file:///etc/passwd",
         "mailto:a@example.com?subject=Hi"},
        {"mailto:a@example.com,b@example.com", "mailto:a@example.com"},
        {"mailto:?to=a@example.com", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://example.org/", nullptr},
        {"data:text/html,hello", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"topic:abc", nullptr},
        {"topic:0", nullptr},
    };
    Help(30);
    for (const Case& item : cases) {
        SCOPED_TRACE(item.link);
        shellCalls_.clear();
        Viewer().FollowLink(QUrl(QString::fromUtf8(item.link)));
        // ASSERT, so shellCalls_[0] is never read when nothing was recorded.
        ASSERT_EQ(shellCalls_.size(), item.handedOn ? 1u : 0u);
        if (item.handedOn) {
            EXPECT_EQ(shellCalls_[0].File, QString::fromUtf8(item.handedOn));
            EXPECT_EQ(shellCalls_[0].Operation, "open");
            // The window the shell is given is the viewer itself.
            EXPECT_EQ(shellCalls_[0].Window, HelpViewerWindow());
        }
        // None of these links may change the topic or add to the history.
        EXPECT_EQ(Viewer().Context(), 30u);
        EXPECT_FALSE(Viewer().CanGoBack());
    }
}

TEST_F(HelpViewerTest, ALinkOutReachesTheShellOnceFromEachViewerWindow) {
    const QUrl link(QStringLiteral("https://example.org/"));
    // Run twice: first with the viewer the help calls make, then with the one made after
    // CloseHelpViewer.
    for (int window = 0; window < 2; ++window) {
        SCOPED_TRACE(window);
        // Help asked for again and again: the window is the same, and so is its link.
        for (const THelpContext context : {30u, 10u, 30u}) {
            ASSERT_EQ(Help(context), 1);
        }
        shellCalls_.clear();
        Viewer().FollowLink(link);
        // Exactly one call after three help calls shows the link is handed on once, however often
        // help was asked for.
        ASSERT_EQ(shellCalls_.size(), 1u);
        EXPECT_EQ(shellCalls_[0].File, "https://example.org/");
        EXPECT_EQ(shellCalls_[0].Window, HelpViewerWindow());
        EXPECT_EQ(shellCalls_[0].ShowCommand, SW_SHOW);
        // A window made after the first was closed hands its links on as well.
        CloseHelpViewer();
    }
}

TEST_F(HelpViewerTest, AViewerOfItsOwnOnlyReportsALinkOut) {
    // The viewer leaves opening addresses to whoever connects to it: one made outside
    // the help call reports the link and nothing reaches the shell.
    THelpViewer viewer;
    // Made directly rather than through WinHelpA. Open returns whether the topic loaded.
    ASSERT_TRUE(viewer.Open(QStringLiteral("Base.db"), 30));
    // QSignalSpy records each LinkOutFollowed emission together with its arguments.
    QSignalSpy reported(&viewer, &THelpViewer::LinkOutFollowed);
    viewer.FollowLink(QUrl(QStringLiteral("mailto:a@example.com?cc=b@example.com")));
    viewer.FollowLink(QUrl(QStringLiteral("file:///etc/passwd")));
    viewer.FollowLink(QUrl(QStringLiteral("topic:10")));
    // Of the three links only the mail link is reported, trimmed to its address. The file link is
    // dropped, and the topic link opens topic 10.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0][0].toString(), "mailto:a@example.com");
    EXPECT_EQ(viewer.Context(), 10u);
    EXPECT_TRUE(shellCalls_.empty());
}

TEST_F(HelpViewerTest, AMailLinkClickedHandsOnTheAddressAlone) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SetHelpFolders({folder.path()});
    // The help file holds a topic row of context, title and body. In the body, [text](target)
    // marks a link.
    MakeHelpFile(folder.filePath("Base.db"), "INSERT INTO topic VALUES (30, 'Круг', 'Пишите: "
                                             "[нам](mailto:a@example.com?attach=/etc/passwd&cc=b@"
                                             "example.com&subject=Orvenna).');");
    Help(30);
    // The rendered link has lost its attachment and copy, so it is found by the trimmed href.
    ClickLink("mailto:a@example.com?subject=Orvenna");
    ASSERT_EQ(shellCalls_.size(), 1u);
    EXPECT_EQ(shellCalls_[0].File, "mailto:a@example.com?subject=Orvenna");
}

TEST_F(HelpViewerTest, ThePointerOverALinkOutShowsWhereItLeads) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SetHelpFolders({folder.path()});
    // SQLite's char(10, 10) gives two newlines, ending the first paragraph before the second one
    // starts.
    MakeHelpFile(folder.filePath("Base.db"),
                 "INSERT INTO topic VALUES (30, 'Круг', 'Текст [Квадрат](10) и [сайт]"
                 "(https://example.org/a?b=1) и [почта](mailto:a@example.com?cc=b@example.com)"
                 ".' || char(10, 10) || 'Далее.');"
                 "INSERT INTO topic VALUES (10, 'Квадрат', 'Квадрат.');");
    Help(30);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Viewer()));
    QTextBrowser* browser = Viewer().Browser();
    QLabel* shown = Viewer().LinkTarget();
    // The middle of the first fragment whose text starts with `text`, in the viewport.
    const auto pointAt = [browser](const QString& text) {
        // find selects the first occurrence of the text. Moving one past its start puts the point
        // over its first letter.
        QTextCursor cursor = browser->document()->find(text);
        EXPECT_FALSE(cursor.isNull()) << text.toStdString();
        cursor.setPosition(cursor.selectionStart() + 1);
        QTest::mouseMove(browser->viewport(), browser->cursorRect(cursor).center());
    };
    EXPECT_FALSE(shown->isVisible());
    struct Case {
        const char* over;
        const char* target; // nullptr: nothing shows
    };
    // Over the web link the address shows, over plain text it hides, and over the mail link it
    // shows trimmed. The second paragraph and the topic link show nothing, and returning to the
    // web link shows it again.
    const Case cases[] = {
        {"сайт", "https://example.org/a?b=1"},
        {"Текст", nullptr},
        {"почта", "mailto:a@example.com"},
        {"Далее", nullptr},
        {"Квадрат", nullptr}, // a topic of this help
        {"сайт", "https://example.org/a?b=1"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.over);
        pointAt(QString::fromUtf8(item.over));
        EXPECT_EQ(shown->isVisible(), item.target != nullptr);
        if (item.target) {
            EXPECT_EQ(shown->text(), item.target);
            // The address label lies wholly inside the text's viewport.
            EXPECT_TRUE(browser->viewport()->geometry().contains(shown->geometry()));
        }
    }
    // Another topic shown takes the address away.
    Help(10);
    // Topic 10 replaces the page, and the label hides even though the pointer never moved.
    EXPECT_FALSE(shown->isVisible());
}

namespace {

// The processor time this thread has spent: what showing a topic costs the window,
// whatever else the machine runs meanwhile.
std::chrono::microseconds ThreadTime() {
    timespec now{};
    // CLOCK_THREAD_CPUTIME_ID is the POSIX clock of CPU time spent by the calling thread alone, so
    // waiting and other processes do not count.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Whole seconds plus nanoseconds truncated to microseconds.
    return std::chrono::seconds(now.tv_sec) + std::chrono::duration_cast<std::chrono::microseconds>(
                                                  std::chrono::nanoseconds(now.tv_nsec));
}

// As many copies of `unit` as fit in `bytes`, each but the first after `separator`.
std::string Fill(const std::string& unit, std::size_t bytes, const std::string& separator = "") {
    // Starts with one unit, so the result is never empty and can exceed bytes when a single unit
    // is longer. Sizes are UTF-8 bytes. For "ab" with " " and 8 bytes: "ab" (2), "ab ab" (5), "ab
    // ab ab" (8), then stop, since 11 would not fit.
    std::string text = unit;
    while (text.size() + separator.size() + unit.size() <= bytes) {
        text += separator + unit;
    }
    return text;
}

// A body of blocks of `word`: each block `mark` and then as many words as fit in the
// bound of a block's text, as many blocks as fit in the body, and a shorter one last.
std::string Blocks(const std::string& word, const std::string& mark) {
    // Words fill the block's text up to MaxBlockBytes, and the mark comes before them.
    const std::string block = mark + Fill(word, HelpFormat::MaxBlockBytes, " ");
    std::string body = Fill(block, HelpFormat::MaxBodyBytes, "\n\n");
    // Whatever MaxBodyBytes leaves after the full blocks. The 2 is the "\n\n" between blocks.
    const std::size_t room = HelpFormat::MaxBodyBytes - body.size();
    if (room >= 2 + mark.size() + word.size()) {
        // If a separator, the mark and one word fit, a shorter last block fills the rest without
        // passing MaxBodyBytes.
        body += "\n\n" + mark + Fill(word, room - 2 - mark.size(), " ");
    }
    return body;
}

} // namespace

TEST_F(HelpViewerTest, TheWorstTopicsWithinTheBoundsShowInUnderHalfASecond) {
    using namespace HelpFormat;
    const std::string mixed = Fill("aж", MaxWordBytes);             // Latin and Cyrillic by turns
    const std::string bidi = Fill("aא", MaxWordBytes);              // left to right and back
    const std::string scripts = Fill("aжαאعकก漢한ქ", MaxWordBytes); // a script a letter
    // U+0301 is a combining acute accent, so every one of them stacks on the single leading a.
    const std::string accents = "a" + Fill("\u0301", MaxWordBytes - 1); // one letter, stacked
    struct Case {
        const char* what;
        std::string body;
    };
    // "- x\n" takes 4 bytes, so cutting at 4×MaxBlocks keeps MaxBlocks items. "1. x" and its
    // newline take 5 bytes. "x" and its blank line take 3, less the 2 of the last separator. The
    // last case has items of 62 bytes plus a newline.
    const Case cases[] = {
        {"the most items of one list", Fill("- x", MaxBodyBytes, "\n").substr(0, 4 * MaxBlocks)},
        {"the most numbered items", Fill("1. x", 5 * MaxBlocks, "\n")},
        {"the most paragraphs", Fill("x", 3 * MaxBlocks - 2, "\n\n")},
        {"the longest words of one letter", Blocks(std::string(MaxWordBytes, 'x'), "")},
        {"paragraphs that change script at every letter", Blocks(mixed, "")},
        {"list items that change script at every letter", Blocks(mixed, "- ")},
        {"numbered items that change direction at every letter", Blocks(bidi, "1. ")},
        {"headings that change direction at every letter", Blocks(bidi, "## ")},
        {"list items of a script a letter", Blocks(scripts, "- ")},
        {"words of accents stacked on a letter", Blocks(accents, "")},
        {"links", Blocks("[x](10)", "")},
        {"the most list items of changing script",
         Fill("- " + Fill("aж", 60), 63 * MaxBlocks - 1, "\n")},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SetHelpFolders({folder.path()});
    std::string sql;
    // A single title at MaxTitleBytes, shared by every topic.
    const std::string title = Fill("aж ", MaxTitleBytes);
    THelpContext context = 100;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        // Every body must be within the format's bounds, as HelpBoundExceeded judges them.
        ASSERT_EQ(HelpBoundExceeded(item.body), "");
        // Each case reaches for a bound: the size of the body or its number of blocks.
        ASSERT_TRUE(item.body.size() > MaxBodyBytes * 9 / 10 ||
                    ParseHelpMarkup(item.body).size() == std::size_t(MaxBlocks))
            << item.body.size();
        // Topics are numbered from 100. Bodies go into the SQL unescaped, which works because none
        // holds a quote.
        sql += "INSERT INTO topic VALUES (" + std::to_string(context++) + ", '" + title + "', '" +
               item.body + "');";
    }
    MakeHelpFile(folder.filePath("Base.db"), sql);

    // The whole page laid out and what shows of it drawn, in the viewer's usual size and
    // in its narrowest, where lines are many.
    Help(30);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Viewer()));
    const QSize usual = Viewer().size();
    const QSize narrowest = Viewer().minimumSizeHint();
    std::chrono::microseconds worst{0};
    std::string slowest;
    for (const QSize size : {usual, narrowest}) {
        Viewer().resize(size);
        context = 100;
        for (const Case& item : cases) {
            SCOPED_TRACE(item.what);
            // Timed together: the help call, layout forced to the end of the page, and the visible
            // part drawn.
            const auto start = ThreadTime();
            Help(context++);
            QTextDocument* document = Viewer().Browser()->document();
            // Asking for the last block's rect makes the layout reach the end of the document, not
            // just the part on screen.
            document->documentLayout()->blockBoundingRect(document->lastBlock());
            Viewer().Browser()->viewport()->grab();
            const auto spent = ThreadTime() - start;
            if (spent > worst) {
                worst = spent;
                slowest = std::string(item.what) + " in " + std::to_string(size.width()) + "×" +
                          std::to_string(size.height());
            }
            ASSERT_EQ(Viewer().Error(), THelpError::None);
            EXPECT_GE(Viewer().Text().size(), 500);
            EXPECT_LT(spent, kWorstTopicBound) << "in " << size.width() << "×" << size.height();
        }
    }
    // Printed even when every case passes, to show how far under the bound the slowest case was.
    std::printf("The slowest topic took %.0f ms: %s.\n", double(worst.count()) / 1000,
                slowest.c_str());
}

// For a local file, a web address, a qrc resource and a bare file name, no image, style sheet or
// HTML may load.
TEST_F(HelpViewerTest, LoadsNothingThatAPageRefersTo) {
    Help(30);
    QTextBrowser* browser = Viewer().Browser();
    for (const QUrl& url :
         {QUrl::fromLocalFile(QStringLiteral(ORVENNA_BUILT_HELP_FILE)),
          QUrl(QStringLiteral("https://example.org/image.png")),
          QUrl(QStringLiteral("qrc:/icon.png")), QUrl(QStringLiteral("Base.db"))}) {
        for (const int type :
             {int(QTextDocument::ImageResource), int(QTextDocument::StyleSheetResource),
              int(QTextDocument::HtmlResource)}) {
            EXPECT_FALSE(browser->loadResource(type, url).isValid())
                << url.toString().toStdString();
        }
    }
}

TEST_F(HelpViewerTest, EachBadHelpFileGivesItsMessage) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SetHelpFolders({folder.path()});
    const QString path = folder.filePath("Base.db");
    const QByteArray built = BuiltHelpFile();

    struct Case {
        const char* name;
        // Empty means no file is written. The other-schema case is also empty but is built by
        // MakeDatabase, which is why the name is checked first.
        QByteArray bytes; // empty: no file
        THelpContext context;
        THelpError error;
        QStringList words;
    };
    const QString notHelp = "не является файлом справки этой программы или повреждён";
    const Case cases[] = {
        {"no file",
         {},
         30,
         THelpError::FileMissing,
         {"Не найден файл справки «Base.db»", folder.path()}},
        {"no topic 70",
         built,
         70,
         THelpError::TopicMissing,
         {"В файле справки «Base.db» нет раздела с номером 70"}},
        {"a truncated file",
         built.left(built.size() / 3),
         30,
         THelpError::NotHelpFile,
         {notHelp, path}},
        {"random bytes", RandomBytes(20000, 11), 30, THelpError::NotHelpFile, {notHelp, path}},
        {"a database of another schema", {}, 30, THelpError::NotHelpFile, {notHelp, path}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Removed first, so no case sees the file left by the one before it.
        QFile::remove(path);
        if (QLatin1String(item.name) == QLatin1String("a database of another schema")) {
            // A real SQLite database whose topic table has other columns. It must count as not a
            // help file.
            MakeDatabase(path, "CREATE TABLE topic(id INTEGER PRIMARY KEY, text TEXT);"
                               "INSERT INTO topic VALUES (30, 'Круг');");
        } else if (!item.bytes.isEmpty()) {
            WriteFile(path, item.bytes);
        }
        // Each failure returns 0, yet the window still shows, with an error page in place of a
        // topic.
        EXPECT_EQ(Help(item.context), 0);
        EXPECT_EQ(Viewer().Error(), item.error);
        EXPECT_TRUE(Viewer().isVisible());
        EXPECT_EQ(Viewer().windowTitle(), "Справка");
        const QString text = Viewer().Text();
        EXPECT_TRUE(text.startsWith("Справка недоступна\n")) << text.toStdString();
        for (const QString& word : item.words) {
            EXPECT_TRUE(text.contains(word))
                << text.toStdString() << "\nlacks " << word.toStdString();
        }
    }
    // Once the file is good again the same window shows the topic. The same topic asked
    // for again is not added to the history twice: back leads to topic 70, still missing.
    WriteFile(path, built);
    EXPECT_EQ(Help(30), 1);
    EXPECT_EQ(Viewer().Title(), "Круг");
    EXPECT_EQ(ViewerWindows().size(), 1u);
    // Error pages are in the history as well: 30, 70, 30, with the later 30s counted once.
    Viewer().Back();
    EXPECT_EQ(Viewer().Context(), 70u);
    EXPECT_EQ(Viewer().Error(), THelpError::TopicMissing);
}

TEST_F(HelpViewerTest, TheTestRunIsTheSameWhateverTheViewerFinds) {
    // Form1 may already exist from an earlier test in the same process.
    if (Form1 == nullptr) {
        Application->CreateForm(Form1);
    }
    Form1->show();
    Form1->N1->trigger();
    // Choose circle, square, triangle, zigzag, rectangle by their places at the start.
    for (const int x : {185, 35, 110, 380, 280}) {
        // Each place is hovered before it is clicked, as the hovered figure is what HotFigure
        // records.
        Form1->FormMouseMove(Form1, 0, x, 35);
        Form1->FormMouseUp(Form1, mbLeft, 0, x, 35);
    }
    ASSERT_TRUE(TestDone);
    int circle = 0;
    // Figures run from 1 to 5. circle stays 0 if no Kind is 3, and the HotFigure assertion then
    // fails.
    for (int i = 1; i <= 5; ++i) {
        circle = Figures[i].Kind == 3 ? i : circle;
    }
    const TRect bounds = Figures[circle].Bounds;
    // The middle of that figure's bounds, at the same height as the clicks.
    const int x = (bounds.Left + bounds.Right) / 2;
    Form1->FormMouseMove(Form1, 0, x, 35);
    ASSERT_EQ(HotFigure, circle);

    // Everything the test run consists of, as text, and the picture of the figures.
    const auto state = [] {
        QStringList lines;
        for (int i = 1; i <= 5; ++i) {
            const TFigure& figure = Figures[i];
            lines << QStringLiteral("%1 %2 %3 %4,%5,%6,%7 %8 rank %9")
                         .arg(i)
                         .arg(figure.Kind)
                         .arg(figure.Color)
                         .arg(figure.Bounds.Left)
                         .arg(figure.Bounds.Top)
                         .arg(figure.Bounds.Right)
                         .arg(figure.Bounds.Bottom)
                         .arg(figure.Title.ToUnicode())
                         .arg(Ranking[i]);
        }
        lines
            << QStringLiteral("hot %1 next %2 done %3").arg(HotFigure).arg(NextRank).arg(TestDone);
        lines << Form1->Memo1->toPlainText() << Form1->StatusBar1->Panels[0]->Text;
        return std::make_pair(lines, Form1->ClientArea()->Surface().copy());
    };
    // Taken before any help call is made.
    const auto before = state();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("Base.db");
    struct Case {
        const char* name;
        QByteArray bytes; // empty: no file
        bool good;
    };
    const Case files[] = {
        {"the built help file", BuiltHelpFile(), true},
        {"no help file", {}, false},
        {"random bytes", RandomBytes(5000, 4), false},
        {"a truncated help file", BuiltHelpFile().left(5000), false},
    };
    for (const auto& [name, bytes, good] : files) {
        SCOPED_TRACE(name);
        QFile::remove(path);
        if (!bytes.isEmpty()) {
            WriteFile(path, bytes);
        }
        // Set after the file is written, so the viewer searches only this folder.
        SetHelpFolders({folder.path()});
        // Clicking the hovered figure asks for topic 30, as the next line checks.
        Form1->FormMouseUp(Form1, mbLeft, 0, x, 35);
        EXPECT_EQ(Viewer().Context(), 30u);
        Form1->N5Click();
        EXPECT_EQ(Viewer().Context(), 60u);
        // Only the built file shows its topics without an error.
        EXPECT_EQ(Viewer().Error() == THelpError::None, good);
        // Runs queued events, so anything the viewer caused has happened before the state is
        // compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(state().first, before.first);
        // QImage equality compares format, size and pixels.
        EXPECT_TRUE(state().second == before.second) << "the figures' picture changed";
    }
    Form1->hide();
}

// Found by the long run: the help viewer kept every topic it was asked for in its
// history, about a hundred bytes each, so memory grew with every help call of a long
// session. It now remembers the latest places only.
TEST(HelpViewerHistory, RemembersOnlyTheLatestPlacesWhateverTheCalls) {
    // A plain TEST with no fixture, so it closes the viewer itself at its start and end.
    CloseHelpViewer();
    // Cycles through 10 to 60: call 0 gives 10, call 5 gives 60, call 6 gives 10 again.
    const auto topic = [](std::size_t call) { return ULONG_PTR(10 * (1 + call % 6)); };
    std::size_t calls = 0;
    const auto help = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i, ++calls) {
            WinHelpA(nullptr, "Base.db", HELP_CONTEXT, topic(calls));
            // Lets deleted objects and queued work go, so the measurements see settled memory.
            QCoreApplication::processEvents();
        }
    };
    // Fills the history first, so the measurement shows only growth beyond a full history.
    help(3 * THelpViewer::HistoryLength);
    const std::size_t before = orvenna_test::SettledMemoryInUse();
    help(12 * THelpViewer::HistoryLength);
    const std::size_t after = orvenna_test::SettledMemoryInUse();
    // Allows 48 KiB of allocator noise over twelve histories' worth of calls.
    EXPECT_LT(after, before + 48 * 1024)
        << "memory grew from " << before << " to " << after << " bytes over "
        << 12 * THelpViewer::HistoryLength << " help calls";

    // Back goes as far as the oldest place remembered, forward to the latest again.
    THelpViewer* viewer = HelpViewerWindow();
    ASSERT_NE(viewer, nullptr);
    std::size_t back = 0;
    while (viewer->CanGoBack()) {
        viewer->Back();
        ++back;
    }
    // The history holds HistoryLength places and the current one is the latest, so Back runs one
    // fewer times.
    EXPECT_EQ(back, THelpViewer::HistoryLength - 1);
    // With a HistoryLength of 20, calls is 300. The oldest place is call 280, which is 50, and the
    // latest, call 299, is 60.
    EXPECT_EQ(viewer->Context(), topic(calls - THelpViewer::HistoryLength));
    std::size_t forward = 0;
    while (viewer->CanGoForward()) {
        viewer->Forward();
        ++forward;
    }
    EXPECT_EQ(forward, back);
    EXPECT_EQ(viewer->Context(), topic(calls - 1));
    EXPECT_EQ(viewer->Error(), THelpError::None);
    CloseHelpViewer();
}
