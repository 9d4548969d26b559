// What a screen reader is told about the windows, read through Qt's accessibility
// interfaces as the desktop's bridge reads them: the figure area as a named group of
// five, the events raised by the highlight, a choice and the result, the names of the
// message area and the status bar, the about box as a modal dialog with two links, and
// the help viewer as a frame. (What the message area's own text events say is read on
// the real bus, in the end-to-end tests: the offscreen platform has none.)
#include "Accessibility.h"
#include "AboutBoxDriver.h"
#include "HelpViewer.h"
#include "HelpViewerAccessibility.h"
#include "MainWindowFixture.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QTextBrowser>
#include <algorithm>

using namespace orvenna_test;

namespace {

struct TToldEvent {
    QAccessible::Event Type;
    QString Name; // of the object the event is about
    QAccessible::State Changed;
};

class AccessibilityTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The help viewer's interfaces, as the program's viewer window has them.
        InstallHelpViewerAccessibility();
        recorder_ = this;
        WatchAccessibility(&AccessibilityTest::Record);
        // What a reader starting now finds: the figures, the area's first child.
        QAccessibleInterface* area = QAccessible::queryAccessibleInterface(Form1->Client);
        ASSERT_TRUE(area && area->childCount() > 0);
        ASSERT_EQ(area->child(0)->childCount(), 5);
    }
    void TearDown() override {
        WatchAccessibility(nullptr);
        recorder_ = nullptr;
        MainWindowTest::TearDown();
    }

    static void Record(QAccessibleEvent* event) {
        if (!recorder_) {
            return;
        }
        TToldEvent told{event->type(), {}, {}};
        if (QAccessibleInterface* iface = event->accessibleInterface()) {
            told.Name = iface->text(QAccessible::Name);
        }
        if (event->type() == QAccessible::StateChanged) {
            told.Changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        }
        recorder_->events.push_back(told);
    }

    // The events of one type, by the names of what they are about.
    QStringList Told(QAccessible::Event type) const {
        QStringList names;
        for (const TToldEvent& event : events) {
            if (event.Type == type) {
                names << event.Name;
            }
        }
        return names;
    }

    static QAccessibleInterface* Group() {
        return QAccessible::queryAccessibleInterface(Form1->Client)->child(0);
    }
    static QStringList Names(QAccessibleInterface* group) {
        QStringList names;
        for (int i = 0; i < group->childCount(); ++i) {
            names << group->child(i)->text(QAccessible::Name);
        }
        return names;
    }

    std::vector<TToldEvent> events;
    static inline AccessibilityTest* recorder_ = nullptr;
};

} // namespace

TEST_F(AccessibilityTest, TheFigureAreaIsAGroupOfFiveFiguresBesideTheNamedMessagesAndStatus) {
    QAccessibleInterface* area = QAccessible::queryAccessibleInterface(Form1->Client);
    ASSERT_EQ(area->childCount(), 3);
    QAccessibleInterface* group = area->child(0);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Фигуры");
    EXPECT_EQ(group->parent(), area);
    EXPECT_EQ(area->indexOfChild(group), 0);
    EXPECT_EQ(Names(group), StartNames());
    for (int i = 0; i < 5; ++i) {
        QAccessibleInterface* figure = group->child(i);
        EXPECT_EQ(figure->role(), QAccessible::PushButton);
        EXPECT_EQ(figure->parent(), group);
        EXPECT_EQ(group->indexOfChild(figure), i);
        EXPECT_TRUE(figure->state().focusable);
        EXPECT_FALSE(figure->state().disabled);
        EXPECT_FALSE(figure->state().focused);
    }
    // The circle's box with its title, on the screen; a point over it finds it.
    const QRect circle = group->child(2)->rect();
    EXPECT_EQ(circle, QRect(Form1->Client->mapToGlobal(QPoint(160, 10)), QSize(50, 68)));
    EXPECT_EQ(group->childAt(circle.center().x(), circle.center().y()), group->child(2));

    QAccessibleInterface* memo = area->child(1);
    EXPECT_EQ(memo->object(), Form1->Memo1);
    EXPECT_EQ(memo->text(QAccessible::Name), "Сообщения");
    QAccessibleInterface* status = area->child(2);
    EXPECT_EQ(status->object(), Form1->StatusBar1);
    // Its role says what it is; its label is named by what the message area shows,
    // which a reader reads when the status bar takes the focus (as it does when the
    // result is shown). From Qt 6.8 on, whose reader reads a focused status bar without
    // its items, it is named by what they show.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    EXPECT_EQ(status->text(QAccessible::Name), "Для выбора фигуры щелкните на ней мышью");
#else
    EXPECT_EQ(status->text(QAccessible::Name), "");
#endif
    EXPECT_EQ(status->role(), QAccessible::StatusBar);
    const auto labels = status->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->text(QAccessible::Name), Form1->Memo1->toPlainText());
    EXPECT_TRUE(labels.front().first->text(QAccessible::Name).startsWith("Посмотрите на пять"));
    EXPECT_EQ(labels.front().first->parent(), status);
}

TEST_F(AccessibilityTest, TheHighlightAChoiceAndTheResultAreEachTold) {
    QAccessibleInterface* group = Group();

    // The highlight: the focus moves to the figure, which is focused and selected.
    Key(Qt::Key_Right);
    EXPECT_EQ(Told(QAccessible::Focus), QStringList({"Квадрат"}));
    EXPECT_TRUE(group->child(0)->state().focused);
    EXPECT_TRUE(group->child(0)->state().selected);
    EXPECT_EQ(group->focusChild(), group->child(0));
    events.clear();
    Move(185, 35); // the mouse is told the same way
    EXPECT_EQ(Told(QAccessible::Focus), QStringList({"Круг"}));
    ASSERT_EQ(Told(QAccessible::StateChanged), QStringList({"Квадрат", "Квадрат", "Круг"}));
    EXPECT_TRUE(events[0].Changed.focused) << "the square is told it lost the focus";
    EXPECT_TRUE(events[1].Changed.selected);
    EXPECT_FALSE(group->child(0)->state().focused);

    // A choice: the circle becomes unavailable.
    events.clear();
    Key(Qt::Key_Return);
    EXPECT_TRUE(group->child(2)->state().disabled);
    EXPECT_TRUE(group->child(2)->state().invisible);
    EXPECT_FALSE(group->child(2)->state().focusable);
    bool toldUnavailable = false;
    for (const TToldEvent& event : events) {
        toldUnavailable |= event.Type == QAccessible::StateChanged && event.Name == "Круг" &&
                           event.Changed.disabled;
    }
    EXPECT_TRUE(toldUnavailable);
    EXPECT_EQ(Told(QAccessible::Focus), QStringList({"Фигуры"}))
        << "nothing is highlighted after a choice: the focus goes back to the group";

    // The result: the figures are renamed by rank, in the order they now stand.
    for (const int figure : {5, 1, 2, 4}) {
        Choose(figure);
    }
    EXPECT_EQ(Names(group),
              QStringList({"1 Круг", "2 Зигзаг", "3 Квадрат", "4 Треугольник", "5 Прямоугольник"}));
    for (const QString& name : Names(group)) {
        EXPECT_TRUE(Told(QAccessible::NameChanged).contains(name)) << name.toStdString();
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(group->child(i)->state().disabled);
    }

    // A restart tells the names of the start again.
    events.clear();
    Form1->N1->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(Names(group), StartNames());
    EXPECT_EQ(Told(QAccessible::NameChanged).size(), 5);
}

// Tab to the figures takes a reader to the highlighted figure, or to the group while
// none is highlighted, as it would to a control.
TEST_F(AccessibilityTest, TabToTheFiguresTellsTheHighlightedFigureOrTheGroupFocused) {
    const struct {
        const char* name;
        Qt::Key before; // a key pressed on the figures first, or 0
        QStringList told;
    } cases[] = {
        {"nothing highlighted", Qt::Key(0), {"Фигуры"}},
        {"the square highlighted", Qt::Key_Home, {"Квадрат"}},
    };
    for (const auto& c : cases) {
        Form1->N1->trigger();
        Form1->Client->setFocus(Qt::TabFocusReason);
        if (c.before) {
            Key(c.before);
        }
        Key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), Form1->Memo1) << c.name;
        events.clear();
        Key(Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), Form1->Client) << c.name;
        EXPECT_EQ(Told(QAccessible::Focus), c.told) << c.name;
        // What was told focused says it is focused, which a reader may ask; the group
        // says so only while no figure is.
        QAccessibleInterface* group = Group();
        EXPECT_EQ(group->state().focused, !c.before) << c.name;
        EXPECT_TRUE(group->state().focusable) << c.name;
        if (c.before) {
            EXPECT_TRUE(group->child(0)->state().focused) << c.name;
        }
    }
    // The program's own step to the status bar does not send a reader to the figures.
    events.clear();
    Move(200, 80);
    QCoreApplication::processEvents();
    EXPECT_EQ(Told(QAccessible::Focus), QStringList()) << "a move off the figures tells no focus";
}

TEST_F(AccessibilityTest, TheAboutBoxIsAModalDialogWithTwoLinksTheKeysFollow) {
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(AboutBox);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), "О программе");
    EXPECT_FALSE(dialog->state().modal);
    bool modal = false;
    const TAboutBoxShowing showing = ShowAboutBox([&] {
        modal = dialog->state().modal;
        // Enter on the web link and Space on the mail link follow them.
        QTest::keyClick(AboutBox->Label1, Qt::Key_Return);
        QTest::keyClick(AboutBox->Label3, Qt::Key_Space);
        EXPECT_TRUE(AboutBox->isVisible()) << "following a link leaves the dialog open";
        AboutBox->ModalResult = mrOk;
    });
    EXPECT_FALSE(showing.TimedOut);
    EXPECT_EQ(showing.Result, mrOk);
    EXPECT_TRUE(modal) << "the dialog is modal while it is shown";
    EXPECT_FALSE(dialog->state().modal);
    ASSERT_EQ(shellCalls.size(), 2u);
    EXPECT_EQ(shellCalls[0].File, AboutBox->Label1->Caption());
    EXPECT_EQ(shellCalls[1].File, "mailto:" + AboutBox->Label3->Caption());

    for (TLabel* label : {AboutBox->Label1, AboutBox->Label3}) {
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(label);
        EXPECT_EQ(link->role(), QAccessible::Link);
        EXPECT_EQ(link->text(QAccessible::Name), label->Caption()) << "named by its address";
        EXPECT_TRUE(link->state().focusable);
        ASSERT_NE(link->actionInterface(), nullptr);
        EXPECT_TRUE(link->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(shellCalls.size(), 4u) << "a reader's press follows the link too";
    // The other labels stay plain text.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(AboutBox->Comments)->role(),
              QAccessible::StaticText);
}

TEST_F(AccessibilityTest, TheAboutBoxsLabelsNameTheirLinksWithoutTheColonSpeechWouldRead) {
    struct TCase {
        const char* Name;
        TLabel* Label;
        TLabel* Link;
        QString Spoken;
    };
    const TCase cases[] = {{"web", AboutBox->Comments, AboutBox->Label1, "URL"},
                           {"mail", AboutBox->Label2, AboutBox->Label3, "E-Mail"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QAccessibleInterface* label = QAccessible::queryAccessibleInterface(c.Label);
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(c.Link);
        EXPECT_EQ(label->text(QAccessible::Name), c.Spoken);
        EXPECT_TRUE(c.Label->text().startsWith(c.Spoken)) << "the caption on the screen stays";
        const auto labelFor = label->relations(QAccessible::Labelled);
        ASSERT_EQ(labelFor.size(), 1);
        EXPECT_EQ(labelFor.front().first, link);
        const auto labelledBy = link->relations(QAccessible::Label);
        ASSERT_EQ(labelledBy.size(), 1);
        EXPECT_EQ(labelledBy.front().first, label);
        EXPECT_EQ(link->text(QAccessible::Name), c.Link->Caption()) << "a link keeps its text";
        // Described by its label too, for readers that read no label of a link.
        EXPECT_EQ(link->text(QAccessible::Description), c.Spoken);
    }
}

TEST_F(AccessibilityTest, TheHelpViewerIsAFrameNamedByItsTitle) {
    THelpViewer viewer;
    viewer.Open("Base.db", 30);
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&viewer);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    // Named by its title, with a comma for the dash, which speech would read out.
    EXPECT_EQ(viewer.windowTitle(), "Справка — Круг");
    EXPECT_EQ(frame->text(QAccessible::Name), "Справка, Круг");

    // The text's links are links beside it; Tab selects the first, and the focus is
    // told to go to it; a reader's press follows it.
    QAccessibleInterface* links = frame->child(frame->childCount() - 1);
    ASSERT_NE(links, nullptr);
    ASSERT_GE(links->childCount(), 5);
    QAccessibleInterface* first = links->child(0);
    EXPECT_EQ(first->role(), QAccessible::Link);
    EXPECT_EQ(first->text(QAccessible::Name), "квадратом");
    viewer.show();
    viewer.Browser()->setFocus();
    QTest::keyClick(viewer.Browser(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(Told(QAccessible::Focus), QStringList({"квадратом"}));
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(viewer.Context(), 10u);
}

namespace {

// The lines of a text as a reader gets them, one after the other from the start.
QStringList Lines(QAccessibleTextInterface* text) {
    QStringList lines;
    int start = 0, end = 0;
    lines << text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
    while (end < text->characterCount()) {
        const int from = end;
        lines << text->textAtOffset(from, QAccessible::LineBoundary, &start, &end);
        if (start != from || end <= start) {
            ADD_FAILURE() << "the line after " << from << " is " << start << " to " << end;
            break;
        }
    }
    return lines;
}

} // namespace

TEST_F(AccessibilityTest, TheHelpTextIsReadOnlyTextNamedByItsTopicAndReadALaidOutLineAtATime) {
    THelpViewer viewer;
    viewer.show();
    viewer.Open("Base.db", 60);
    QCoreApplication::processEvents();
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(viewer.Browser());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->role(), QAccessible::EditableText);
    EXPECT_TRUE(text->state().readOnly);
    EXPECT_TRUE(text->state().multiLine);
    EXPECT_TRUE(text->state().focusable);
    EXPECT_EQ(text->text(QAccessible::Name), "О тесте");
    QAccessibleTextInterface* lines = text->textInterface();
    ASSERT_NE(lines, nullptr);
    // The text told is the window's: the document's, with each list item's number or
    // bullet before it, as the window draws them.
    const QString all = lines->text(0, lines->characterCount());
    EXPECT_EQ(all.size(), lines->characterCount());
    EXPECT_EQ(QString(all).remove(QRegularExpression("(?m)^(?:[0-9]+\\.|\u2022) ")), viewer.Text());

    // The lines follow one another through the whole text; the heading is a line of its
    // own; a paragraph is wrapped into lines as the window shows it, not read whole; a
    // list item's first line begins with its number or bullet.
    const QStringList read = Lines(lines);
    EXPECT_EQ(read.join(QString()), all);
    ASSERT_GE(read.size(), 3);
    EXPECT_EQ(read[0], "О тесте\n");
    EXPECT_TRUE(read[1].startsWith("Вельмарский тест Тервальд")) << read[1].toStdString();
    EXPECT_FALSE(read[1].endsWith("\n")) << "the first paragraph takes more than a line";
    EXPECT_TRUE(read.contains("Как проходить тест\n")) << "a heading is a line";
    const auto item = std::find_if(read.begin(), read.end(), [](const QString& line) {
        return line.contains("Посмотрите на пять");
    });
    ASSERT_TRUE(item != read.end() && item + 1 != read.end());
    EXPECT_TRUE(item->startsWith("1. Посмотрите")) << item->toStdString();
    EXPECT_TRUE(item[1].startsWith("2. Выберите")) << item[1].toStdString();
    EXPECT_TRUE(read.contains("\u2022 Квадрат — порядок, надёжность, знание дела.\n"))
        << read.join('|').toStdString();
    int start = 0, end = 0;
    const int second = int(read[0].size()) + 3;
    EXPECT_EQ(lines->textAtOffset(second, QAccessible::LineBoundary, &start, &end), read[1]);
    EXPECT_EQ(start, read[0].size());
    EXPECT_EQ(lines->textBeforeOffset(second, QAccessible::LineBoundary, &start, &end), read[0]);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(lines->textBeforeOffset(2, QAccessible::LineBoundary, &start, &end), QString());
    EXPECT_EQ(lines->textAfterOffset(2, QAccessible::LineBoundary, &start, &end), read[1]);
    EXPECT_EQ(start, read[0].size());
    const int last = lines->characterCount() - 1;
    EXPECT_EQ(lines->textAfterOffset(last, QAccessible::LineBoundary, &start, &end), QString());
    EXPECT_EQ(lines->textAtOffset(last, QAccessible::LineBoundary, &start, &end), read.back());

    // The caret is the keys': Down moves it a line on, and the reader finds it there.
    viewer.Browser()->setFocus();
    EXPECT_EQ(lines->cursorPosition(), 0);
    QTest::keyClick(viewer.Browser(), Qt::Key_Down);
    EXPECT_EQ(lines->cursorPosition(), read[0].size());
    lines->setCursorPosition(second);
    EXPECT_EQ(viewer.Browser()->textCursor().position(), second);
    // The caret at a list item's start is told after its number, on the item's line,
    // and an offset within the number puts the caret at the item's start.
    const int itemStart = int(all.indexOf("1. Посмотрите"));
    lines->setCursorPosition(itemStart + 1);
    const int position = viewer.Browser()->textCursor().position();
    EXPECT_EQ(viewer.Text().mid(position, 10), "Посмотрите");
    EXPECT_EQ(lines->cursorPosition(), itemStart + 3);
    EXPECT_EQ(lines->textAtOffset(lines->cursorPosition(), QAccessible::LineBoundary, &start, &end),
              *item);
    EXPECT_EQ(start, itemStart);
    // Tab still goes from link to link.
    lines->setCursorPosition(second);
    QTest::keyClick(viewer.Browser(), Qt::Key_Tab);
    EXPECT_EQ(viewer.Browser()->textCursor().selectedText(), "квадрате");
}

TEST_F(AccessibilityTest, ANewTopicHasLinksOfItsOwnAndIsToldByTheTextTakingTheFocus) {
    THelpViewer viewer;
    viewer.show();
    viewer.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    viewer.Browser()->setFocus();
    viewer.Open("Base.db", 30);
    QCoreApplication::processEvents();
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&viewer);
    QAccessibleInterface* links = frame->child(frame->childCount() - 1);
    ASSERT_GE(links->childCount(), 1);
    QAccessibleInterface* circlesFirst = links->child(0);
    const QAccessible::Id circlesFirstId = QAccessible::uniqueId(circlesFirst);
    EXPECT_EQ(circlesFirst->text(QAccessible::Name), "квадратом");
    QAccessible::Id textId =
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(viewer.Browser()));

    struct TStep {
        const char* Name;
        std::function<void()> Go;
        THelpContext Context;
        QString Title;
        QString FirstLink;
    };
    const TStep steps[] = {
        {"a link followed",
         [&] {
             circlesFirst->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         },
         10, "Квадрат", "зигзаг"},
        {"back", [&] { viewer.Back(); }, 30, "Круг", "квадратом"},
        {"forward", [&] { viewer.Forward(); }, 10, "Квадрат", "зигзаг"},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        events.clear();
        step.Go();
        QCoreApplication::processEvents();
        EXPECT_EQ(viewer.Context(), step.Context);
        // The text, named by the new topic and an object of its own, is told to have
        // the focus.
        EXPECT_EQ(Told(QAccessible::Focus), QStringList({step.Title}));
        QAccessibleInterface* text = QAccessible::queryAccessibleInterface(viewer.Browser());
        EXPECT_EQ(QAccessible::accessibleInterface(textId), nullptr);
        textId = QAccessible::uniqueId(text);
        // The links are objects of the new topic's: none keeps the place of an old one.
        EXPECT_EQ(QAccessible::accessibleInterface(circlesFirstId), nullptr);
        ASSERT_GE(links->childCount(), 1);
        EXPECT_EQ(links->child(0)->text(QAccessible::Name), step.FirstLink);
        EXPECT_EQ(links->indexOfChild(links->child(0)), 0);
    }

    // Without the focus in the text, a new topic takes no focus to itself.
    viewer.Back();
    QCoreApplication::processEvents();
    viewer.Browser()->clearFocus();
    events.clear();
    viewer.Forward();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Told(QAccessible::Focus).isEmpty());
}
