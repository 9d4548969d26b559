// The help viewer's find bar, search field and contents page, driven by their keys on
// the offscreen platform.
#include "Accessibility.h"
#include "AnnouncedWords.h"
#include "HelpFind.h"
#include "HelpFindBar.h"
#include "HelpSearchBox.h"
#include "HelpViewerFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QStringList kTitlesInOrder = help_test::TopicTitlesInOrder();

class HelpViewerToolsTest : public help_test::HelpViewerFixture {
  protected:
    // Opens topic `context` in a window that has the keyboard, its text focused.
    static THelpViewer* Open(THelpContext context) { return OpenFocused(context); }

    // Types `text` letter by letter, as a Russian keyboard does.
    static void Type(QWidget* widget, const QString& text) {
        for (const QChar letter : text) {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(letter),
                                Qt::NoModifier);
        }
    }

    static QString Selected(THelpViewer* viewer) {
        return viewer->Browser()->textCursor().selectedText();
    }
};

} // namespace

TEST_F(HelpViewerToolsTest, CtrlFFindsAsYouTypeWithYoAndCaseAsideAndF3GoesRound) {
    THelpViewer* viewer = Open(10);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->FindBar(), nullptr) << "the find bar is made on first use";

    QTest::keyClick(viewer->Browser(), Qt::Key_F, Qt::ControlModifier);
    THelpFindBar* bar = viewer->FindBar();
    ASSERT_TRUE(bar && bar->isVisible());
    EXPECT_TRUE(bar->Field()->hasFocus());
    Type(bar->Field(), "еще");

    const int count = int(FindAll(viewer->Text(), "еще").size());
    ASSERT_GE(count, 2);
    EXPECT_EQ(Selected(viewer), "ещё");
    EXPECT_EQ(bar->Status(), QStringLiteral("1 из %1").arg(count));
    const int first = viewer->Browser()->textCursor().selectionStart();

    // F3 and Enter go on, Shift+F3 and Shift+Enter back; past the last comes the first,
    // with a word that says so.
    QTest::keyClick(bar->Field(), Qt::Key_F3);
    EXPECT_EQ(bar->Status(), QStringLiteral("2 из %1").arg(count));
    EXPECT_GT(viewer->Browser()->textCursor().selectionStart(), first);
    EXPECT_EQ(FoldForFinding(Selected(viewer)), "еще");
    QTest::keyClick(bar->Field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(bar->Status(), QStringLiteral("1 из %1").arg(count));
    QTest::keyClick(bar->Field(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(bar->Status(), QStringLiteral("%1 из %1, с конца").arg(count));
    QTest::keyClick(bar->Field(), Qt::Key_Return);
    EXPECT_EQ(bar->Status(), QStringLiteral("1 из %1, с начала").arg(count));
    EXPECT_EQ(viewer->Browser()->textCursor().selectionStart(), first);

    // A match is in view wherever it is.
    for (int i = 0; i < count; ++i) {
        QTest::keyClick(bar->Field(), Qt::Key_F3);
        EXPECT_TRUE(viewer->Browser()->viewport()->rect().contains(
            viewer->Browser()->cursorRect().center()));
    }

    Type(bar->Field(), "щщщ");
    EXPECT_EQ(bar->Status(), "Не найдено");
    EXPECT_FALSE(viewer->Browser()->textCursor().hasSelection());
    bar->Field()->clear();
    EXPECT_EQ(bar->Status(), "");
}

TEST_F(HelpViewerToolsTest, TheFirstEscClosesTheBarKeepingTheMatchAndTheNextTheViewer) {
    THelpViewer* viewer = Open(10);
    ASSERT_TRUE(viewer);
    QTest::keyClick(viewer->Browser(), Qt::Key_F, Qt::ControlModifier);
    Type(viewer->FindBar()->Field(), "ЕЩЁ");
    ASSERT_EQ(Selected(viewer), "ещё");

    QTest::keyClick(viewer->FindBar()->Field(), Qt::Key_Escape);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->FindBar()->isVisible());
    EXPECT_TRUE(viewer->Browser()->hasFocus());
    EXPECT_EQ(Selected(viewer), "ещё");

    // F3 goes on with the same word, the bar back in sight.
    QTest::keyClick(viewer->Browser(), Qt::Key_F3);
    EXPECT_TRUE(viewer->FindBar()->isVisible());
    EXPECT_EQ(viewer->FindBar()->Status().left(1), "2");

    QTest::keyClick(viewer->FindBar()->Field(), Qt::Key_Escape);
    QTest::keyClick(viewer->Browser(), Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
}

TEST_F(HelpViewerToolsTest, ContentsListsEveryTopicInOrderAndEachLinkOpensIt) {
    THelpViewer* viewer = Open(30);
    ASSERT_TRUE(viewer);
    QToolButton* button = nullptr;
    for (QToolButton* each : viewer->findChildren<QToolButton*>()) {
        if (each->text() == "Содержание") {
            button = each;
        }
    }
    ASSERT_TRUE(button);

    for (int topic = 0; topic < kTitlesInOrder.size(); ++topic) {
        SCOPED_TRACE(topic);
        if (topic % 2 == 0) {
            QTest::keyClick(viewer->Browser(), Qt::Key_Home, Qt::AltModifier);
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        ASSERT_TRUE(viewer->ShowingContents());
        EXPECT_EQ(viewer->windowTitle(), "Справка — Содержание");
        EXPECT_EQ(viewer->Text(), "Содержание\n" + kTitlesInOrder.join('\n'));
        // The links, one per line, in topic order.
        QStringList links;
        for (QTextBlock block = viewer->Browser()->document()->begin(); block.isValid();
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().isAnchor()) {
                    links << it.fragment().charFormat().anchorHref();
                }
            }
        }
        EXPECT_EQ(links, QStringList({"topic:10", "topic:20", "topic:30", "topic:40", "topic:50",
                                      "topic:60"}));
        viewer->FollowLink(QUrl(links.value(topic)));
        EXPECT_FALSE(viewer->ShowingContents());
        EXPECT_EQ(viewer->Title(), kTitlesInOrder[topic]);
        // Back returns to the page, and back again to where the reader came from.
        viewer->Back();
        EXPECT_TRUE(viewer->ShowingContents());
        viewer->Forward();
    }
}

TEST_F(HelpViewerToolsTest, ASearchListsTheTopicsAndEnterOpensTheBestWithTheWordSelected) {
    THelpViewer* viewer = Open(10);
    ASSERT_TRUE(viewer);
    THelpSearchBox* box = viewer->SearchBox();
    EXPECT_EQ(box->Results(), nullptr) << "the list and the index are made on first use";
    QTest::keyClick(viewer->Browser(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(box->hasFocus());

    Type(box, "Лидер");
    QListWidget* results = box->Results();
    ASSERT_TRUE(results && results->isVisible());
    ASSERT_EQ(results->count(), 2);
    EXPECT_EQ(results->accessibleName(), "Найдено разделов: 2");
    const QString best = results->item(0)->text();
    EXPECT_TRUE(best.contains('\n')) << "a title, then a line of text";
    EXPECT_TRUE(FoldForFinding(best.section('\n', 1)).contains("лидер"));

    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(viewer->Title(), best.section('\n', 0, 0));
    EXPECT_FALSE(results->isVisible());
    EXPECT_TRUE(viewer->Browser()->hasFocus());
    EXPECT_TRUE(FoldForFinding(Selected(viewer)).startsWith("лидер"))
        << Selected(viewer).toStdString();
    EXPECT_TRUE(
        viewer->Browser()->viewport()->rect().contains(viewer->Browser()->cursorRect().center()));

    // Down goes into the list; Enter there opens the result at hand.
    QTest::keyClick(viewer->Browser(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(box->hasSelectedText()) << "the search typed before, to be typed over";
    Type(box, "лидер");
    ASSERT_TRUE(results->isVisible());
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_TRUE(results->hasFocus());
    QTest::keyClick(results, Qt::Key_Down);
    const QString second = results->currentItem()->text().section('\n', 0, 0);
    QTest::keyClick(results, Qt::Key_Return);
    EXPECT_EQ(viewer->Title(), second);
    EXPECT_TRUE(FoldForFinding(Selected(viewer)).startsWith("лидер"));

    // Nothing found says so; the first Esc hides the list, the next closes the viewer.
    QTest::keyClick(viewer->Browser(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    Type(box, "нетакогослова");
    EXPECT_EQ(results->count(), 1);
    EXPECT_EQ(results->accessibleName(), "Ничего не найдено");
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(results->isVisible());
    EXPECT_TRUE(viewer->isVisible());
    QTest::keyClick(viewer->Browser(), Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
}

// The match the find bar selects in the text while the focus is in its field is
// announced from Qt 6.8 on, as the words with «выделен» after them: Orca 48 passes over a
// selection outside the focus, where Orca 43 (Qt 6.4) says it of itself, and would say it
// twice if it were announced too. With the focus in the text (F3 there), nothing is.
TEST_F(HelpViewerToolsTest, AMatchSelectedOutsideTheFocusIsAnnouncedFromQt68On) {
    THelpViewer* viewer = Open(10);
    ASSERT_TRUE(viewer);
    QStringList announced;
    WatchAccessibility([&](QAccessibleEvent* event) {
        if (event->type() != QAccessible::Focus && !AnnouncedWords(event).isEmpty()) {
            announced << AnnouncedWords(event);
        }
    });

    QTest::keyClick(viewer->Browser(), Qt::Key_F, Qt::ControlModifier);
    Type(viewer->FindBar()->Field(), "еще");
    const QStringList typed = announced;
    const QString first = Selected(viewer);
    announced.clear();
    QTest::keyClick(viewer->FindBar()->Field(), Qt::Key_Return);
    const QStringList returned = announced;
    const QString second = Selected(viewer);
    ASSERT_EQ(viewer->FindBar()->Status().left(4), "2 из");

    QTest::keyClick(viewer->FindBar()->Field(), Qt::Key_Escape);
    ASSERT_TRUE(viewer->Browser()->hasFocus());
    announced.clear();
    QTest::keyClick(viewer->Browser(), Qt::Key_F3);
    WatchAccessibility(nullptr);
    EXPECT_NE(viewer->FindBar()->Status().left(4), "2 из");
    EXPECT_TRUE(announced.isEmpty()) << announced.join(", ").toStdString();

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    ASSERT_EQ(typed.size(), 3) << typed.join(", ").toStdString(); // a match at each letter
    EXPECT_EQ(typed.back(), first + " выделен");
    EXPECT_EQ(returned, QStringList{second + " выделен"});
#else
    EXPECT_TRUE(typed.isEmpty()) << typed.join(", ").toStdString();
    EXPECT_TRUE(returned.isEmpty()) << returned.join(", ").toStdString();
#endif
}

// What a screen reader is told: the find bar's count is a notification in a status bar,
// told shown each time it changes (a reader says a notification as it shows, wherever the
// focus is); a search's result tells the text, named by the topic opened, focused once,
// before the word found is selected (a reader that reads the word first says nothing of
// the topic, and passes over the first of two such events).
TEST_F(HelpViewerToolsTest, TheFindCountIsToldAsANotificationAndAResultsTopicBeforeItsWord) {
    THelpViewer* viewer = Open(10);
    ASSERT_TRUE(viewer);
    // The links' group is what tells a new topic's text focused; a reader asks for it.
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(viewer);
    ASSERT_TRUE(frame && frame->child(frame->childCount() - 1));

    QStringList notifications;
    QStringList focused; // each with whether the word was selected when it was told
    WatchAccessibility([&](QAccessibleEvent* event) {
        QAccessibleInterface* object = event->accessibleInterface();
        if (event->type() == QAccessible::ObjectShow && object &&
            object->role() == QAccessible::Notification) {
            EXPECT_EQ(object->parent()->role(), QAccessible::StatusBar);
            notifications << object->text(QAccessible::Name);
        } else if (event->type() == QAccessible::Focus && object &&
                   object->object() == viewer->Browser()) {
            focused << object->text(QAccessible::Name) +
                           (viewer->Browser()->textCursor().hasSelection() ? " selected" : "");
        }
    });

    QTest::keyClick(viewer->Browser(), Qt::Key_F, Qt::ControlModifier);
    Type(viewer->FindBar()->Field(), "еще");
    const int count = int(FindAll(viewer->Text(), "еще").size());
    ASSERT_FALSE(notifications.isEmpty());
    EXPECT_EQ(notifications.back(), QStringLiteral("1 из %1").arg(count));
    QTest::keyClick(viewer->FindBar()->Field(), Qt::Key_F3);
    EXPECT_EQ(notifications.back(), QStringLiteral("2 из %1").arg(count));
    Type(viewer->FindBar()->Field(), "щщщ");
    EXPECT_EQ(notifications.back(), "Не найдено");
    // An empty field says nothing.
    notifications.clear();
    viewer->FindBar()->Field()->clear();
    EXPECT_TRUE(notifications.isEmpty()) << notifications.join(", ").toStdString();
    QTest::keyClick(viewer->FindBar()->Field(), Qt::Key_Escape);

    // The second result of «лидер» is another topic than the one shown.
    QTest::keyClick(viewer->Browser(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    Type(viewer->SearchBox(), "лидер");
    QTest::keyClick(viewer->SearchBox(), Qt::Key_Down);
    QTest::keyClick(viewer->SearchBox()->Results(), Qt::Key_Down);
    const QString title = viewer->SearchBox()->Results()->currentItem()->text().section('\n', 0, 0);
    ASSERT_NE(title, viewer->Title());
    QTest::keyClick(viewer->SearchBox()->Results(), Qt::Key_Return);
    QCoreApplication::processEvents();
    WatchAccessibility(nullptr);
    EXPECT_EQ(viewer->Title(), title);
    EXPECT_TRUE(FoldForFinding(Selected(viewer)).startsWith("лидер"));
    EXPECT_EQ(focused, QStringList{title});
}

TEST_F(HelpViewerToolsTest, TabGoesThroughTheButtonsTheSearchFieldAndTheText) {
    THelpViewer* viewer = Open(10);
    ASSERT_TRUE(viewer);
    viewer->SearchBox()->setFocus();
    QTest::keyClick(viewer->SearchBox(), Qt::Key_Tab);
    EXPECT_TRUE(viewer->Browser()->hasFocus());
    viewer->SearchBox()->setFocus();
    QTest::keyClick(viewer->SearchBox(), Qt::Key_Backtab);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->property("text").toString(), "Печать");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->property("text").toString(), "Содержание");
}

// Ctrl+P through the real print dialog, which with no printer set up prints to a PDF
// file: the topic's text is in it as text, its title and headings included.
TEST_F(HelpViewerToolsTest, CtrlPPrintsTheTopicAsTextWithItsTitleAndHeadings) {
    THelpViewer* viewer = Open(60);
    ASSERT_TRUE(viewer);
    viewer->SetZoom(3);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath("topic.pdf");
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        asked = true;
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            if (edit->objectName() == "filename") {
                edit->setText(file);
            }
        }
        dialog->accept();
    });
    QTest::keyClick(viewer->Browser(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(asked);
    ASSERT_TRUE(QFile::exists(file));

    QProcess reader;
    reader.start("pdftotext", {"-enc", "UTF-8", file, "-"});
    ASSERT_TRUE(reader.waitForFinished(60000));
    const QString printed = QString::fromUtf8(reader.readAllStandardOutput());
    for (const QString heading :
         {"О тесте", "Как проходить тест", "Как читать результат", "Фигуры"}) {
        EXPECT_TRUE(printed.contains(heading)) << heading.toStdString() << "\n"
                                               << printed.toStdString();
    }
    EXPECT_TRUE(printed.contains("Вельмарский тест Тервальд"));
}
