// The message area under the mouse: a read-only text box whose text can be selected but
// not dragged away, and whose mouse selection ends when its window is disabled (as it
// is while a modal box shows).
#include "MainWindowFixture.h"

#include <QAbstractEventDispatcher>
#include <QFontInfo>

using namespace orvenna_test;

namespace {

using MessageAreaTest = MainWindowTest;

// The client coordinates of the middle of character `position` of the message area.
QPointF ClientPoint(TMemo* memo, int position) {
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(position);
    const QPoint inViewport = memo->cursorRect(cursor).center() + QPoint(1, 0);
    return QPointF(memo->viewport()->mapTo(Form1->Client, inViewport));
}

// The timers the message area itself runs now.
qsizetype Timers(TMemo* memo) {
    return QAbstractEventDispatcher::instance()->registeredTimers(memo).size();
}

} // namespace

TEST_F(MessageAreaTest, APressInsideTheSelectionSetsTheCaretThereAndDragsNoText) {
    TMemo* memo = Form1->Memo1;
    QTextCursor selection = memo->textCursor();
    selection.setPosition(0);
    selection.setPosition(30, QTextCursor::KeepAnchor);
    memo->setTextCursor(selection);

    const QPointF inside = ClientPoint(memo, 10);
    const int pressedAt =
        memo->cursorForPosition(memo->viewport()->mapFrom(Form1->Client, inside.toPoint()))
            .position();
    ASSERT_GT(pressedAt, 0);
    ASSERT_LT(pressedAt, 30);
    Move(inside.x(), inside.y());
    Press(inside.x(), inside.y());
    // Far enough for a drag to start, on the same line.
    Move(inside.x() + 60, inside.y());

    // The press put the caret where it was, and the move selects from there, as in a
    // text box whose text cannot be dragged; a drag would have left the old selection.
    const QTextCursor after = memo->textCursor();
    EXPECT_EQ(after.anchor(), pressedAt);
    EXPECT_GT(after.position(), pressedAt);
    Release(inside.x() + 60, inside.y());
    EXPECT_TRUE(memo->textCursor().hasSelection()) << "the text stays selectable by the mouse";
}

TEST_F(MessageAreaTest, DisablingTheWindowEndsTheSelectionUnderWayAndItsScrollTimer) {
    TMemo* memo = Form1->Memo1;
    const QPointF inside = ClientPoint(memo, 5);
    Move(inside.x(), inside.y());
    Press(inside.x(), inside.y());
    // Below the message area with the button down: the box scrolls on a timer of its own.
    Move(inside.x(), 240);
    ASSERT_GT(Timers(memo), 0) << "no scroll timer runs to be stopped";
    const int selected = memo->textCursor().position();

    // As a modal box disables the main window while it shows.
    Form1->setEnabled(false);
    EXPECT_EQ(Timers(memo), 0) << "the message area's timer runs on in a disabled window";
    Form1->setEnabled(true);
    EXPECT_EQ(Timers(memo), 0);
    // The selection ended: moves with the button still down select no further.
    Move(inside.x(), inside.y());
    EXPECT_EQ(memo->textCursor().position(), selected);
    Release(inside.x(), inside.y());
}

// A text that does not fit the box in its face: the box takes the first narrower or
// smaller face that holds it, measured as it lays the text out; with a text no face
// holds, a scroll bar; cleared, its own face again.
TEST(MessageAreaFit, TheTextTakesTheFaceThatHoldsIt) {
    QWidget window;
    TMemo* memo = new TMemo(&window);
    memo->setReadOnly(true);
    memo->setGeometry(0, 0, 422, 141);
    QFont wide(QStringLiteral("DejaVu Sans")); // the result needs a line more than there is
    wide.setPixelSize(11);
    memo->setFont(wide);
    memo->Loaded();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QStringList result = {
        "Вы поместили на первое место Прямоугольник, это - Ваша основная фигура или "
        "субъективная форма. Именно она дает возможность определить Ваши основные, "
        "доминирующие черты характера и особенности поведения.",
        "",
        "Остальные четыре фигуры - это своеобразные модуляторы, которые могут окрашивать "
        "ведущую мелодию поведения. Сила их влияния убывает с увеличением порядкового номера.",
        "",
        "Последняя фигура указывает на форму человека, взаимодействие с которым будет "
        "представлять для Вас наибольшие трудности."};
    const auto fill = [memo](const QStringList& entries, int times = 1) {
        memo->Lines->Clear();
        for (int i = 0; i < times; ++i) {
            for (const QString& entry : entries) {
                memo->Lines->Add(entry);
            }
        }
        memo->grab(); // shown: fitted before it paints
    };

    fill(result.mid(2));
    EXPECT_EQ(memo->font(), wide) << "a text that fits keeps the box's face";
    fill(result);
    EXPECT_TRUE(memo->TextFits());
    // The condensed face is a family of its own where fontconfig names it so, a style of
    // DejaVu Sans where the faces are read from their files.
    const QFontInfo face(memo->font());
    EXPECT_TRUE(face.family() == "DejaVu Sans Condensed" ||
                (face.family() == "DejaVu Sans" && face.styleName().contains("Condensed")))
        << "the family's condensed face comes first: " << face.family().toStdString() << ' '
        << face.styleName().toStdString();
    EXPECT_EQ(memo->font().pixelSize(), 11);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    fill(result + QStringList{"", "Ещё строка."});
    EXPECT_TRUE(memo->TextFits());
    EXPECT_LT(memo->font().pixelSize(), 11) << "then smaller faces";
    EXPECT_GE(memo->font().pixelSize(), 9);

    fill(result, 4);
    EXPECT_EQ(memo->font(), wide) << "no face holds it: the box's own face";
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded) << "and a scroll bar";
    fill(result.mid(2));
    EXPECT_EQ(memo->font(), wide);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}
