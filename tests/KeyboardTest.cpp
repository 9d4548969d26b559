// The test taken with the keys: Left and Right move the highlight through the figures
// that can be chosen, in the order they stand, Home and End go to the ends, Enter and
// Space act as a release over the highlighted figure; mixed freely with the mouse.
#include "ImageTools.h"
#include "MainWindowFixture.h"

#include <QMenu>
#include <QSignalSpy>
#include <functional>

using namespace orvenna_test;

namespace {

using KeyboardTest = MainWindowTest;

// The figure table and the run's variables, to see whether a key changed anything.
std::string TableText() {
    std::string text;
    for (int i = 1; i <= 5; ++i) {
        text += Figures[i].Title.ToUnicode().toStdString() + ' ' +
                std::to_string(Figures[i].Color) + ' ' + std::to_string(Figures[i].Bounds.Left) +
                ';';
    }
    return text + std::to_string(HotFigure) + ' ' + std::to_string(NextRank) + ' ' +
           std::to_string(TestDone);
}

} // namespace

TEST_F(KeyboardTest, AWholeTestByKeysAloneFromStartToTheHelpOfAFigure) {
    // Right from no highlight goes to the first figure; the cursor is left alone.
    Form1->Cursor = crDefault;
    Key(Qt::Key_Right);
    EXPECT_EQ(HotFigure, 1);
    EXPECT_EQ(Figures[1].Color, clRed);
    EXPECT_EQ(Pixel(10, 10), kRed) << "the highlight is painted at once";
    EXPECT_EQ(TCursor(Form1->Cursor), crDefault);

    // The highlight moves in the order the figures stand, round from one end to the other.
    const struct {
        Qt::Key key;
        int figure;
    } moves[] = {{Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Left, 2},
                 {Qt::Key_End, 5},   {Qt::Key_Right, 1}, {Qt::Key_Left, 5},
                 {Qt::Key_Home, 1},  {Qt::Key_Right, 2}, {Qt::Key_Right, 3}};
    for (const auto& move : moves) {
        Key(move.key);
        EXPECT_EQ(HotFigure, move.figure) << "after key " << move.key;
        EXPECT_EQ(BrokenInvariant(), "");
    }

    // Enter chooses the circle, as a release over it does.
    Key(Qt::Key_Return);
    EXPECT_EQ(Figures[3].Color, clBtnFace);
    EXPECT_EQ(Pixel(185, 10), BtnFace());
    EXPECT_EQ(Ranking[1], 3);
    EXPECT_EQ(HotFigure, 0);
    EXPECT_EQ(MemoLines(), kRankingText);

    // Chosen figures are passed over: from the square, Right goes to the rectangle.
    Key(Qt::Key_Home);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    EXPECT_EQ(HotFigure, 4);
    Key(Qt::Key_Space); // Space chooses as Enter does
    EXPECT_EQ(Ranking[2], 4);
    Key(Qt::Key_End);
    EXPECT_EQ(HotFigure, 5);
    Key(Qt::Key_Enter); // the keypad's Enter too
    EXPECT_EQ(Ranking[3], 5);
    Key(Qt::Key_Left);
    EXPECT_EQ(HotFigure, 2) << "Left from no highlight goes to the last figure";
    Key(Qt::Key_Return);
    Key(Qt::Key_Right);
    EXPECT_EQ(HotFigure, 1);
    Key(Qt::Key_Return);

    EXPECT_TRUE(TestDone);
    EXPECT_EQ(MemoLines(), ResultText("Круг"));
    EXPECT_EQ(Status(), kResultStatus);
    EXPECT_EQ(BrokenInvariant(), "");

    // On the result the figures stand in rank order, and the keys follow it.
    Key(Qt::Key_Home);
    EXPECT_EQ(HotFigure, 3) << "the circle, chosen first, stands first";
    Key(Qt::Key_Right);
    EXPECT_EQ(HotFigure, 4);
    Key(Qt::Key_End);
    EXPECT_EQ(HotFigure, 1);

    // Enter opens the highlighted figure's topic, leaves it red, and opens it again.
    Key(Qt::Key_Return);
    Key(Qt::Key_Space);
    ASSERT_EQ(helpCalls.size(), 2u);
    for (const THelpCall& call : helpCalls) {
        EXPECT_EQ(call.Data, 10u);
        EXPECT_EQ(call.File, "Base.db");
        EXPECT_EQ(call.Command, HELP_CONTEXT);
    }
    EXPECT_EQ(Figures[1].Color, clRed);
    EXPECT_EQ(HotFigure, 1);
}

TEST_F(KeyboardTest, AKeyWithNothingToDoChangesAndPaintsNothing) {
    QSignalSpy drawn(Form1->Client, &TClientArea::Drawn);
    const std::string start = TableText();
    // Enter and Space with nothing highlighted; keys with Shift, Ctrl or Alt; keys the
    // figures do not take.
    Key(Qt::Key_Return);
    Key(Qt::Key_Space);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ControlModifier);
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_Up);
    Key(Qt::Key_A);
    EXPECT_EQ(TableText(), start);
    EXPECT_EQ(drawn.count(), 0);
    EXPECT_TRUE(helpCalls.empty());

    // Home on the first figure, End on the last: the highlight is where the key leads.
    Key(Qt::Key_Home);
    EXPECT_GT(drawn.count(), 0) << "a key that highlights repaints";
    drawn.clear();
    const std::string first = TableText();
    Key(Qt::Key_Home);
    EXPECT_EQ(TableText(), first);
    EXPECT_EQ(drawn.count(), 0);

    // With one figure left, Left and Right stay on it.
    for (const int figure : {1, 2, 3, 4}) {
        Choose(figure);
    }
    Key(Qt::Key_Right);
    EXPECT_EQ(HotFigure, 5);
    drawn.clear();
    Key(Qt::Key_Right);
    Key(Qt::Key_Left);
    EXPECT_EQ(HotFigure, 5);
    EXPECT_EQ(drawn.count(), 0);
}

TEST_F(KeyboardTest, TheKeysReachTheFiguresWhicheverControlHasTheFocus) {
    for (QWidget* control : std::initializer_list<QWidget*>{Form1->Memo1, Form1->StatusBar1}) {
        Form1->N1->trigger();
        control->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), control);
        Form1->Memo1->SelStart = 40;
        Key(Qt::Key_End);
        EXPECT_EQ(HotFigure, 5) << control->objectName().toStdString();
        EXPECT_EQ(Form1->Memo1->textCursor().position(), 40)
            << "the message area does not see the keys the figures take";
        Key(Qt::Key_Return);
        EXPECT_EQ(Ranking[1], 5);
        EXPECT_EQ(QApplication::focusWidget(), control) << "the keys leave the focus where it is";
    }
}

// Tab goes between the figures and the message area; brought there by Tab, the message
// area keeps the caret keys, so that a screen reader reads it line by line, and shows
// nothing of its caret.
TEST_F(KeyboardTest, TabReachesTheMessagesWhoseCaretKeysReadThemLineByLine) {
    TMemo* memo = Form1->Memo1;
    const QImage look = memo->grab().toImage();
    // At 150 %, where a caret of no width would show as a line, without the focus.
    Form1->StatusBar1->setFocus(Qt::OtherFocusReason);
    const QImage lookAt150 = RenderedAt(memo, 1.5);

    // From the status bar and from the figures, Tab reaches the message area, with the
    // caret at the top of the text the program wrote, not on the empty line ending it.
    for (QWidget* from : std::initializer_list<QWidget*>{Form1->StatusBar1, Form1->Client}) {
        Form1->N1->trigger();
        from->setFocus(Qt::TabFocusReason);
        Key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), memo) << from->objectName().toStdString();
        EXPECT_EQ(memo->textCursor().position(), 0) << "read from the top";
    }

    // The caret keys move the caret, a line or a character at a time; the figures do
    // not see them.
    const std::string table = TableText();
    const auto line = [memo] { return memo->textCursor().blockNumber(); };
    const struct {
        const char* name;
        Qt::Key key;
        std::function<bool(int, int)> moved; // (position before, position after)
    } keys[] = {
        {"Down goes to the next line", Qt::Key_Down, [&](int, int) { return line() == 1; }},
        {"Down again", Qt::Key_Down, [&](int, int) { return line() == 2; }},
        {"Right goes on a character", Qt::Key_Right, [](int a, int b) { return b == a + 1; }},
        {"Left goes back", Qt::Key_Left, [](int a, int b) { return b == a - 1; }},
        {"End goes to the end of the line", Qt::Key_End, [](int a, int b) { return b > a; }},
        {"Home to its start", Qt::Key_Home, [](int a, int b) { return b < a; }},
        {"Up goes back a line", Qt::Key_Up, [&](int, int) { return line() == 1; }},
    };
    for (const auto& k : keys) {
        const int before = memo->textCursor().position();
        Key(k.key);
        EXPECT_TRUE(k.moved(before, memo->textCursor().position())) << k.name;
        EXPECT_FALSE(memo->textCursor().hasSelection()) << k.name;
        EXPECT_EQ(TableText(), table) << k.name;
        EXPECT_EQ(QApplication::focusWidget(), memo) << k.name;
    }
    EXPECT_EQ(memo->grab().toImage(), look) << "the caret is not drawn";
    EXPECT_EQ(RenderedAt(memo, 1.5), lookAt150) << "the caret is drawn at 150 %";

    // Tab and Shift+Tab go back to the figures, whose keys work again.
    for (const Qt::KeyboardModifiers back : {Qt::NoModifier, Qt::ShiftModifier}) {
        memo->setFocus(Qt::TabFocusReason);
        Key(Qt::Key_Tab, back);
        ASSERT_EQ(QApplication::focusWidget(), Form1->Client);
        Key(Qt::Key_End);
        EXPECT_EQ(HotFigure, 5);
        Key(Qt::Key_Home);
        EXPECT_EQ(HotFigure, 1);
    }

    // A move of the mouse takes the focus to the status bar, as ever; the keys are the
    // figures' again there.
    memo->setFocus(Qt::TabFocusReason);
    Move(200, 80);
    EXPECT_EQ(QApplication::focusWidget(), Form1->StatusBar1);
    Key(Qt::Key_End);
    EXPECT_EQ(HotFigure, 5);
}

TEST_F(KeyboardTest, KeysAndTheMouseMixFreely) {
    // A key moves the highlight from where the mouse put it.
    Move(185, 35);
    EXPECT_EQ(HotFigure, 3);
    Key(Qt::Key_Right);
    EXPECT_EQ(HotFigure, 4);
    EXPECT_EQ(Figures[3].Color, clBlack);
    EXPECT_EQ(BrokenInvariant(), "");
    // A release, wherever the mouse is, chooses the figure the key highlighted.
    Click(185, 35);
    EXPECT_EQ(Ranking[1], 4);
    // The mouse takes the highlight back from the keys.
    Key(Qt::Key_Home);
    EXPECT_EQ(HotFigure, 1);
    Move(111, 35);
    Move(110, 35);
    EXPECT_EQ(HotFigure, 2);
    EXPECT_EQ(Figures[1].Color, clBlack);
    Key(Qt::Key_Return);
    EXPECT_EQ(Ranking[2], 2);
    // A move off every figure drops a key's highlight as it drops the mouse's.
    Key(Qt::Key_Home);
    Move(200, 80);
    EXPECT_EQ(HotFigure, 0);
    EXPECT_EQ(BrokenInvariant(), "");
}

TEST_F(KeyboardTest, F10OpensTheMenuBarAndAltTheArrowsStillWork) {
    Key(Qt::Key_F10);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Тест");
    // Within the menu the arrows are the menu's: Down, Down, Enter is "Выход"'s place,
    // Right goes on to "Справка".
    QTest::keyClick(menu, Qt::Key_Right);
    auto* next = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->title(), "Справка");
    EXPECT_EQ(HotFigure, 0) << "the figures do not see the menu's keys";
    next->close();
    QCoreApplication::processEvents();
}
