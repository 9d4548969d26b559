// The main window and the about box as their form descriptions build them: what the
// user sees, the menu commands, repainting, modality, links and error boxes.
#include "AboutBoxDriver.h"
#include "MainWindowFixture.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QXmlStreamReader>

using namespace orvenna_test;

namespace {

using WindowTest = MainWindowTest;

void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

QPoint Centre(const QRect& r) {
    return QPoint(r.left() + r.width() / 2, r.top() + r.height() / 2);
}

} // namespace

TEST_F(WindowTest, TheMainWindowLooksAsItsDescriptionSays) {
    EXPECT_EQ(Form1->windowTitle(), "Вельмарский тест  Тервальд");
    EXPECT_EQ(Form1->Client->size(), QSize(422, 247));
    EXPECT_EQ(Form1->Client->mapTo(Form1, QPoint(0, 0)), QPoint(0, Form1->MainMenu1->height()))
        << "the client area lies below the menu bar";
    EXPECT_EQ(Form1->minimumSize(), Form1->maximumSize()) << "the window cannot be resized";
    EXPECT_EQ(Form1->size(), QSize(422, 247 + Form1->MainMenu1->height()));
    const Qt::WindowFlags flags = Form1->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(Form1->palette().color(QPalette::Window), ColorToRGB(clBtnFace));
    EXPECT_EQ(Form1->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGB32),
              AboutBox->ProgramIcon->pixmap().toImage().convertToFormat(QImage::Format_RGB32))
        << "the window shows the program's icon";
    EXPECT_FALSE(Form1->windowIcon().isNull());
    EXPECT_EQ(Form1->font().family(), "DejaVu Sans Condensed");
    EXPECT_EQ(Form1->font().pixelSize(), 11);
    EXPECT_EQ(QFontMetrics(Form1->font()).height(), 13);

    EXPECT_EQ(Form1->Canvas->ClipRect(), (TRect{0, 0, 422, 87}))
        << "the canvas draws only above the message area, which the controls cover below";

    TMemo* memo = Form1->Memo1;
    EXPECT_EQ(memo->geometry(), QRect(0, 87, 422, 141));
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->lineWrapMode(), QTextEdit::WidgetWidth);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->document()->defaultTextOption().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(memo->font().pixelSize(), 11);
    EXPECT_TRUE(memo->focusPolicy() & Qt::TabFocus);

    TStatusBar* bar = Form1->StatusBar1;
    EXPECT_EQ(bar->geometry(), QRect(0, 228, 422, 19));
    EXPECT_FALSE(bar->isSizeGripEnabled());
    ASSERT_EQ(bar->Panels.size(), 1u);
    const QLabel* panel = bar->findChild<QLabel*>("Panel0");
    ASSERT_NE(panel, nullptr);
    EXPECT_GT(panel->width(), 400) << "the one panel spans the bar";
}

// The test's own items (N1 to N6) stand in their order among themselves, without keys;
// the result's three commands stand between «Начать заново» and «Выход», with the usual
// keys. No caption marks an access key.
TEST_F(WindowTest, TheMenuHoldsItsItemsInOrderWithoutShortcutsOrAccessKeys) {
    const QList<QAction*> top = Form1->MainMenu1->actions();
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0], Form1->Ntcn1->menuAction());
    EXPECT_EQ(top[1], Form1->N4->menuAction());
    EXPECT_EQ(Form1->Ntcn1->title(), "Тест");
    EXPECT_EQ(Form1->N4->title(), "Справка");
    EXPECT_EQ(Form1->Ntcn1->actions(),
              (QList<QAction*>{Form1->N1, Form1->N2, Form1->Save1, Form1->Print1, Form1->Copy1,
                               Form1->Separator1, Form1->N3}));
    EXPECT_EQ(Form1->N4->actions(), (QList<QAction*>{Form1->N5, Form1->N6}));
    EXPECT_EQ(Form1->N1->text(), "Начать заново");
    EXPECT_TRUE(Form1->N2->isSeparator());
    EXPECT_EQ(Form1->N3->text(), "Выход");
    EXPECT_EQ(Form1->N5->text(), "О тесте");
    EXPECT_EQ(Form1->N6->text(), "О программе");
    for (QAction* item : {Form1->N1, Form1->N2, Form1->N3, Form1->N5, Form1->N6}) {
        EXPECT_TRUE(item->shortcut().isEmpty()) << item->text().toStdString();
    }
    const std::pair<QAction*, QString> commands[] = {
        {Form1->Save1, "Сохранить результат…"},
        {Form1->Print1, "Печать результата…"},
        {Form1->Copy1, "Копировать результат"},
    };
    const QKeySequence keys[] = {QKeySequence("Ctrl+S"), QKeySequence("Ctrl+P"),
                                 QKeySequence("Ctrl+Shift+C")};
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        EXPECT_EQ(commands[i].first->text(), commands[i].second);
        EXPECT_EQ(commands[i].first->shortcut(), keys[i]) << commands[i].second.toStdString();
    }
    EXPECT_TRUE(Form1->Separator1->isSeparator());
    for (QAction* item : Form1->findChildren<QAction*>()) {
        EXPECT_FALSE(item->text().contains('&')) << item->text().toStdString();
    }
}

TEST_F(WindowTest, AfterTheFirstShowingTheWindowHoldsTheStartOfATest) {
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(MemoLines(), kStartText);
    EXPECT_EQ(Status(), kStartStatus);
    EXPECT_EQ(Pixel(10, 10), kBlack);
    EXPECT_EQ(Pixel(350, 18), kBlack);
    EXPECT_EQ(Pixel(200, 80), BtnFace());
    // What the screen shows is the surface.
    const QImage shown = Form1->Client->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.copy(0, 0, 422, 87), Surface().copy(0, 0, 422, 87));
}

TEST_F(WindowTest, ARepaintAfterTheEraseDrawsTheTableAsItStands) {
    Choose(2);
    Choose(4);
    const QImage before = ShownSurface();
    // Something else painted over the window: the window system asks for a repaint.
    Form1->Client->Surface().fill(Qt::black);
    Form1->Client->Invalidate();
    Form1->Client->repaint();
    EXPECT_EQ(ShownSurface(), before);

    Form1->Client->Surface().fill(Qt::black);
    Form1->showMinimized();
    QCoreApplication::processEvents();
    Form1->showNormal();
    QCoreApplication::processEvents();
    Form1->Client->repaint();
    EXPECT_EQ(ShownSurface(), before) << "restoring repaints with the chosen figures hidden";
    EXPECT_EQ(Pixel(85, 60), BtnFace());

    for (const int figure : {1, 3, 5}) {
        Choose(figure);
    }
    const QImage result = ShownSurface();
    Form1->Client->Surface().fill(Qt::black);
    Form1->Client->Invalidate(QRect(0, 0, 100, 87));
    Form1->Client->repaint();
    EXPECT_EQ(Surface().copy(0, 0, 100, 87), result.copy(0, 0, 100, 87));
    EXPECT_EQ(Pixel(300, 10), qRgb(0, 0, 0)) << "outside the repainted area nothing changes";
    Form1->Client->Invalidate();
    Form1->Client->repaint();
    EXPECT_EQ(ShownSurface(), result) << "the numbered figures stay in place";
}

TEST_F(WindowTest, AboutTheTestOpensHelpTopic60AndChangesNothing) {
    Choose(3);
    const int next = NextRank;
    const QStringList lines = MemoLines();
    const QImage surface = Surface().copy();
    for (int i = 0; i < 3; ++i) {
        Form1->N5->trigger();
    }
    ASSERT_EQ(helpCalls.size(), 3u);
    for (const THelpCall& call : helpCalls) {
        EXPECT_EQ(call.File, "Base.db");
        EXPECT_EQ(call.Command, HELP_CONTEXT);
        EXPECT_EQ(call.Data, 60u);
        EXPECT_EQ(call.Window, Form1->Handle());
    }
    EXPECT_EQ(NextRank, next);
    EXPECT_EQ(MemoLines(), lines);
    EXPECT_EQ(Surface(), surface);
}

TEST_F(WindowTest, TheAboutBoxShowsItsControlsAtTheirPlaces) {
    EXPECT_EQ(AboutBox->windowTitle(), "О программе");
    EXPECT_EQ(AboutBox->Client->size(), QSize(298, 188));
    EXPECT_EQ(AboutBox->minimumSize(), AboutBox->maximumSize());
    const Qt::WindowFlags flags = AboutBox->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(AboutBox->palette().color(QPalette::Window), ColorToRGB(clBtnFace));

    EXPECT_EQ(AboutBox->Panel1->geometry(), QRect(8, 8, 281, 137));
    EXPECT_EQ(AboutBox->Panel1->BevelOuter, bvLowered);
    EXPECT_EQ(AboutBox->Panel1->BevelInner, bvRaised);
    EXPECT_EQ(AboutBox->Panel1->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(AboutBox->ProgramIcon->geometry(), QRect(8, 8, 32, 32));
    EXPECT_EQ(AboutBox->ProgramIcon->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(AboutBox->Bevel1->geometry(), QRect(8, 47, 265, 2));
    EXPECT_EQ(AboutBox->OKButton->geometry(), QRect(111, 154, 75, 25));
    EXPECT_EQ(AboutBox->OKButton->text(), "OK");
    EXPECT_TRUE(AboutBox->OKButton->isDefault());
    EXPECT_EQ(AboutBox->OKButton->ModalResult(), mrOk);

    const QString product = AboutBox->ProductName->Caption();
    EXPECT_EQ(product, "Orvenna 1.0\rВельмарский тест Тервальд");
    EXPECT_EQ(product.count('\r'), 1);
    EXPECT_FALSE(product.contains('\n'));
    EXPECT_GE(AboutBox->ProductName->height(), 2 * 13) << "the caption breaks into two lines";
    EXPECT_EQ(AboutBox->ProductName->pos(), QPoint(48, 12));
    EXPECT_EQ(AboutBox->Comments->Caption(), "URL :");
    EXPECT_EQ(AboutBox->Label2->Caption(), "E-Mail :");
    EXPECT_FALSE(AboutBox->Copyright->Caption().isEmpty());
    EXPECT_EQ(AboutBox->Copyright->pos(), QPoint(40, 56));

    for (TLabel* link : {AboutBox->Label1, AboutBox->Label3}) {
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->font().pixelSize(), 11);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(AboutBox->Label1->pos(), QPoint(42, 74));
    EXPECT_EQ(AboutBox->Label3->pos(), QPoint(50, 98));
    EXPECT_TRUE(AboutBox->Label1->Caption().startsWith("http"));
    EXPECT_TRUE(AboutBox->Label3->Caption().contains('@'));
    EXPECT_FALSE(AboutBox->Label2->font().underline());

    // The OK button takes the keyboard focus, and for those who use no mouse Tab
    // reaches the two links after it; no other control takes it, and a click on a
    // link gives it none.
    for (QWidget* control : AboutBox->Client->findChildren<QWidget*>()) {
        if (control == AboutBox->Label1 || control == AboutBox->Label3) {
            EXPECT_EQ(control->focusPolicy(), Qt::TabFocus) << control->objectName().toStdString();
        } else if (control != AboutBox->OKButton) {
            EXPECT_EQ(control->focusPolicy(), Qt::NoFocus) << control->objectName().toStdString();
        }
    }
    const auto nextTabStop = [](QWidget* control) {
        do {
            control = control->nextInFocusChain();
        } while (!(control->focusPolicy() & Qt::TabFocus));
        return control;
    };
    EXPECT_EQ(nextTabStop(AboutBox->OKButton), AboutBox->Label1);
    EXPECT_EQ(nextTabStop(AboutBox->Label1), AboutBox->Label3);
    EXPECT_EQ(nextTabStop(AboutBox->Label3), AboutBox->OKButton);
}

TEST_F(WindowTest, TheAboutBoxIsModalAndEnterOrEscClosesIt) {
    bool checked = false;
    const TAboutBoxShowing showing = ShowAboutBox([&] {
        checked = true;
        EXPECT_TRUE(AboutBox->isVisible());
        EXPECT_EQ(AboutBox->windowModality(), Qt::ApplicationModal);
        EXPECT_FALSE(Form1->isEnabled()) << "the main window takes no input";
        PressKey(AboutBox->OKButton, Qt::Key_Return);
    });
    EXPECT_TRUE(checked);
    EXPECT_FALSE(showing.TimedOut);
    EXPECT_EQ(showing.Result, mrOk);
    EXPECT_FALSE(AboutBox->isVisible());
    EXPECT_TRUE(Form1->isEnabled());

    EXPECT_EQ(ShowAboutBox([] { AboutBox->OKButton->click(); }).Result, mrOk);
    const TAboutBoxShowing closed = ShowAboutBox([] { AboutBox->close(); });
    EXPECT_FALSE(closed.TimedOut);
    EXPECT_EQ(closed.Result, mrCancel) << "closing the dialog cancels it";

    // Esc cancels it as its close button does, from the button and from a link alike;
    // with Shift or Ctrl it does nothing.
    for (QWidget* focused :
         {static_cast<QWidget*>(AboutBox->OKButton), static_cast<QWidget*>(AboutBox->Label1)}) {
        const TAboutBoxShowing escaped = ShowAboutBox([&] {
            focused->setFocus(Qt::TabFocusReason);
            PressKey(focused, Qt::Key_Escape, Qt::ShiftModifier);
            EXPECT_TRUE(AboutBox->isVisible()) << "Shift+Esc closed the dialog";
            PressKey(focused, Qt::Key_Escape);
        });
        EXPECT_FALSE(escaped.TimedOut) << "Esc did not close the dialog";
        EXPECT_EQ(escaped.Result, mrCancel) << "Esc cancels the dialog";
    }
    EXPECT_TRUE(Form1->isEnabled());
}

TEST_F(WindowTest, AMinimizedAboutBoxIsCancelledAndTheMainWindowFreed) {
    struct Case {
        const char* name;
        std::function<void()> minimize;
    };
    const Case cases[] = {
        // As a title bar drawn by Qt itself minimizes it: on the window, the widget untold.
        {"on its window", [] { AboutBox->windowHandle()->setWindowState(Qt::WindowMinimized); }},
        {"on the widget", [] { AboutBox->showMinimized(); }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const TAboutBoxShowing showing = ShowAboutBox(item.minimize);
        EXPECT_FALSE(showing.TimedOut) << "the main window is left waiting";
        EXPECT_EQ(showing.Result, mrCancel);
        EXPECT_TRUE(Form1->isEnabled());
        AboutBox->setWindowState(Qt::WindowNoState);
    }
    // Shown again, it is a dialog as before, which OK closes.
    EXPECT_EQ(ShowAboutBox([] { AboutBox->OKButton->click(); }).Result, mrOk);
}

TEST_F(WindowTest, ActivatingTheWaitingMainWindowBringsTheAboutBoxForward) {
    // As a click on the main window, the task bar or a window switcher activates it; the
    // box may have been minimized where the program was not told.
    bool active = false;
    const TAboutBoxShowing showing = ShowAboutBox([&] {
        Form1->windowHandle()->requestActivate();
        active = QTest::qWaitFor([] { return AboutBox->isActiveWindow(); }, 5000);
        AboutBox->OKButton->click();
    });
    EXPECT_TRUE(active) << "the about box did not take the keyboard back";
    EXPECT_EQ(showing.Result, mrOk);
}

TEST_F(WindowTest, AMaximizedWindowTakesTheGivenSizeAndRestoredHoldsItsOwn) {
    for (TForm* form : std::initializer_list<TForm*>{Form1, AboutBox}) {
        SCOPED_TRACE(form->objectName().toStdString());
        const bool shown = form->isVisible();
        form->show();
        const QSize designed = form->size();
        ASSERT_EQ(form->minimumSize(), designed);
        ASSERT_EQ(form->maximumSize(), designed);
        // As a title bar that Qt draws itself asks for it: on the window, before the
        // window system answers with the size.
        form->windowHandle()->setWindowState(Qt::WindowMaximized);
        EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        EXPECT_EQ(form->minimumSize(), designed) << "its contents keep their size";
        form->windowHandle()->setWindowState(Qt::WindowNoState);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->maximumSize() == designed; }, 5000))
            << "not held to its size again once restored";
        EXPECT_EQ(form->minimumSize(), designed);
        EXPECT_EQ(form->size(), designed);
        form->setVisible(shown);
    }
}

TEST_F(WindowTest, TheMenuShowsTheAboutBoxCentredFirstThenWhereItLastStood) {
    bool shown = false;
    QPoint firstPlace;
    const TAboutBoxShowing first = ShowAboutBox(
        [&] {
            shown = AboutBox->isVisible();
            firstPlace = AboutBox->pos();
            const QPoint centre = Centre(AboutBox->frameGeometry());
            const QPoint mainCentre = Centre(Form1->frameGeometry());
            EXPECT_LE((centre - mainCentre).manhattanLength(), 2)
                << "the first showing is centred over the main window";
            AboutBox->move(firstPlace + QPoint(37, 23));
            AboutBox->OKButton->click();
        },
        [] { Form1->N6->trigger(); });
    EXPECT_TRUE(shown);
    EXPECT_FALSE(first.TimedOut);
    EXPECT_FALSE(AboutBox->isVisible());

    Form1->move(Form1->pos() + QPoint(50, 50));
    QPoint secondPlace;
    ShowAboutBox([&] {
        secondPlace = AboutBox->pos();
        AboutBox->OKButton->click();
    });
    EXPECT_EQ(secondPlace, firstPlace + QPoint(37, 23));
    Form1->move(Form1->pos() - QPoint(50, 50));
}

TEST_F(WindowTest, LinksOpenThroughTheShellAndLeaveTheDialogOpen) {
    ShowAboutBox([&] {
        QTest::mouseClick(AboutBox->Label1, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(AboutBox->Label1, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(AboutBox->Label3, Qt::LeftButton, {}, QPoint(5, 5));
        for (QWidget* inert : std::initializer_list<QWidget*>{
                 AboutBox->Comments, AboutBox->Label2, AboutBox->ProductName, AboutBox->Copyright,
                 AboutBox->ProgramIcon, AboutBox->Panel1}) {
            QTest::mouseClick(inert, Qt::LeftButton, {}, QPoint(3, 3));
        }
        EXPECT_TRUE(AboutBox->isVisible());
        EXPECT_EQ(TModalResult(AboutBox->ModalResult), mrNone);
        AboutBox->OKButton->click();
    });
    ASSERT_EQ(shellCalls.size(), 3u);
    EXPECT_EQ(shellCalls[0].File, AboutBox->Label1->Caption());
    EXPECT_EQ(shellCalls[1].File, AboutBox->Label1->Caption());
    EXPECT_EQ(shellCalls[2].File, "mailto:" + AboutBox->Label3->Caption());
    for (const TShellCall& call : shellCalls) {
        EXPECT_EQ(call.Window, nullptr);
        EXPECT_TRUE(call.Operation.isEmpty());
        EXPECT_EQ(call.ShowCommand, SW_SHOW);
    }
}

TEST_F(WindowTest, AnErrorInAHandlerIsShownInAnErrorBoxAndTheProgramGoesOn) {
    for (const int figure : {1, 2, 3, 4, 5}) {
        Choose(figure);
    }
    SetHelpHandler([](const THelpCall&) { throw std::runtime_error("Справка недоступна"); });
    Move(36, 35);
    Click(36, 35);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Orvenna: Справка недоступна");
    EXPECT_TRUE(TestDone);
    EXPECT_EQ(HotFigure, 1);
    // The window still answers.
    Form1->N1->trigger();
    Choose(4);
    EXPECT_EQ(Ranking[1], 4);
}

// Found by the sanitizer build: an exception from a form's handler was caught only
// after it had unwound through Qt's event delivery, which skipped the cleanup of Qt's
// frames and leaked the event's copies (LeakSanitizer). The layer now catches it where
// it calls the handlers. Here a move handler reads the table out of its range.
TEST_F(WindowTest, AnExceptionFromAMoveHandlerIsShownWhereTheLayerCallsIt) {
    HotFigure = 7; // no such figure: the highlight's step 1 raises a range check error
    Move(35, 35);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Orvenna: Range check error");
    HotFigure = 0;
    // The window goes on answering, the release of the same gesture included.
    Click(36, 35);
    EXPECT_EQ(NextRank, 2) << "the click chose the square";
    EXPECT_EQ(Ranking[1], 1);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(BrokenInvariant(), "");
}

TEST_F(WindowTest, ExitClosesTheMainWindowAndEndsTheApplication) {
    // The application's event loop, as Run() enters it, ends with status 0 (1 if the
    // command did not end it within ten seconds).
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(10'000);
    QTimer::singleShot(0, Form1, [] { Form1->N3->trigger(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(Form1->isVisible());
    // Bring the window back for whatever runs next in this process.
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
}

// The text box and the status panel paint themselves without the style's help, for
// speed; they must look exactly as the style draws a plain text box and label.
TEST_F(WindowTest, TheMessagesAndTheStatusLookAsTheStyleDrawsThem) {
    TMemo* memo = Form1->Memo1;
    QTextEdit plainBox;
    plainBox.setPalette(memo->palette());
    plainBox.setFont(memo->font());
    plainBox.setFrameStyle(memo->frameStyle());
    plainBox.setFixedSize(memo->size());
    const QImage ours = memo->grab().toImage();
    const QImage theirs = plainBox.grab().toImage();
    ASSERT_EQ(ours.size(), theirs.size());
    for (int x = 0; x < ours.width(); ++x) {
        for (int y : {0, ours.height() - 1}) {
            ASSERT_EQ(ours.pixel(x, y), theirs.pixel(x, y)) << "frame at " << x << "," << y;
        }
    }
    for (int y = 0; y < ours.height(); ++y) {
        for (int x : {0, ours.width() - 1}) {
            ASSERT_EQ(ours.pixel(x, y), theirs.pixel(x, y)) << "frame at " << x << "," << y;
        }
    }

    auto* panel = Form1->StatusBar1->findChild<QLabel*>("Panel0");
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->text().isEmpty());
    QLabel plainLabel(panel->text());
    plainLabel.setPalette(panel->palette());
    plainLabel.setFont(panel->font());
    plainLabel.setFixedSize(panel->size());
    // The same pixels: the text where a label puts it, in the same colour.
    EXPECT_EQ(panel->grab().toImage().convertToFormat(QImage::Format_RGB32),
              plainLabel.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

// Set outside a mouse event, the cursor shows at once; set by a move's handlers, it shows
// as they left it.
TEST_F(WindowTest, TheCursorShowsAsLastSet) {
    Form1->Cursor = crHandPoint;
    EXPECT_EQ(Form1->Client->cursor().shape(), Qt::PointingHandCursor);
    Form1->Cursor = crDefault;
    EXPECT_EQ(Form1->Client->cursor().shape(), Qt::ArrowCursor);
    Form1->ClientArea()->MouseMove(Qt::NoButton, Qt::NoModifier, 280, 35);
    EXPECT_EQ(TCursor(Form1->Cursor), crHandPoint);
    EXPECT_EQ(Form1->Client->cursor().shape(), Qt::PointingHandCursor);
    Form1->ClientArea()->MouseMove(Qt::NoButton, Qt::NoModifier, 222, 35);
    EXPECT_EQ(TCursor(Form1->Cursor), crDefault);
    EXPECT_EQ(Form1->Client->cursor().shape(), Qt::ArrowCursor);
}

// The panel's frame is lowered outside and raised inside, each edge one pixel wide; the
// bevel is a lowered line: dark above, light below and one pixel to the right.
TEST_F(WindowTest, ThePanelAndTheBevelOfTheAboutBoxDrawTheirEdges) {
    const QImage panel = AboutBox->Panel1->grab().toImage();
    const QColor dark = AboutBox->Panel1->palette().color(QPalette::Dark);
    const QColor light = AboutBox->Panel1->palette().color(QPalette::Light);
    const QColor face = ColorToRGB(clBtnFace);
    const int r = 280, b = 136;       // the panel's right and bottom edge
    const int x = 8, y = 47, w = 265; // the bevel's place in the panel
    const std::tuple<int, int, QColor> pixels[] = {
        {0, 0, dark},         {140, 0, dark},        {r, 0, light},
        {0, 68, dark},        {r, 68, light},        {0, b, light},
        {140, b, light},      {1, 1, light},         {140, 1, light},
        {r - 1, 1, dark},     {1, 68, light},        {r - 1, 68, dark},
        {1, b - 1, dark},     {140, b - 1, dark},    {2, 2, face},
        {x, y, dark},         {x + w - 2, y, dark},  {x + w - 1, y, face},
        {x, y + 1, face},     {x + 1, y + 1, light}, {x + w - 1, y + 1, light},
        {x + w, y + 1, face},
    };
    for (const auto& [px, py, color] : pixels) {
        EXPECT_EQ(QColor(panel.pixel(px, py)).name(), color.name()) << px << ", " << py;
    }
}

// --- The form descriptions --------------------------------------------------------------

namespace {

// A connection a form description makes between a signal and a slot, by their names.
struct TConnection {
    QString sender, signal, receiver, slot;
};

std::vector<TConnection> ConnectionsIn(const QString& file) {
    QFile description(file);
    EXPECT_TRUE(description.open(QIODevice::ReadOnly)) << file.toStdString();
    std::vector<TConnection> connections;
    QXmlStreamReader xml(&description);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("connection")) {
            TConnection& connection = connections.emplace_back();
            while (xml.readNextStartElement()) {
                const QString part = xml.name().toString();
                const QString text = xml.readElementText();
                (part == "sender"     ? connection.sender
                 : part == "signal"   ? connection.signal
                 : part == "receiver" ? connection.receiver
                                      : connection.slot) = text;
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << file.toStdString() << ": " << xml.errorString().toStdString();
    return connections;
}

QObject* Named(QObject* form, const QString& name) {
    return form->objectName() == name ? form : form->findChild<QObject*>(name);
}

// What is wrong with the connection on the built form; empty if nothing is.
QString ConnectionProblem(QObject* form, const TConnection& connection) {
    const QObject* sender = Named(form, connection.sender);
    const QObject* receiver = Named(form, connection.receiver);
    const QByteArray signal = QMetaObject::normalizedSignature(qPrintable(connection.signal));
    const QByteArray slot = QMetaObject::normalizedSignature(qPrintable(connection.slot));
    if (sender == nullptr || receiver == nullptr) {
        return "no object named " + (sender ? connection.receiver : connection.sender);
    }
    if (sender->metaObject()->indexOfSignal(signal) < 0) {
        return QString("%1 has no signal %2").arg(connection.sender, signal);
    }
    if (receiver->metaObject()->indexOfSlot(slot) < 0) {
        return QString("%1 has no slot %2").arg(connection.receiver, slot);
    }
    if (!QMetaObject::checkConnectArgs(signal, slot)) {
        return QString("%1 does not take the arguments of %2").arg(slot, signal);
    }
    return {};
}

// Catches Qt's messages for as long as it lives.
class TMessages {
  public:
    TMessages() {
        caught_ = &messages;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&,
                                              const QString& text) { caught_->push_back(text); });
    }
    ~TMessages() { qInstallMessageHandler(previous_); }
    QStringList messages;

  private:
    static inline QStringList* caught_ = nullptr;
    QtMessageHandler previous_;
};

} // namespace

// Each connection the descriptions make reaches a signal and a slot the built form has:
// uic writes them as names, so a misspelt one would only warn when the form is built.
TEST_F(WindowTest, EveryConnectionOfTheDescriptionsFindsItsSignalAndSlot) {
    const std::pair<QString, TForm*> forms[] = {{ORVENNA_MAIN_FORM_FILE, Form1},
                                                {ORVENNA_ABOUT_BOX_FILE, AboutBox}};
    for (const auto& [file, form] : forms) {
        const std::vector<TConnection> connections = ConnectionsIn(file);
        EXPECT_FALSE(connections.empty()) << file.toStdString();
        for (const TConnection& connection : connections) {
            EXPECT_EQ(ConnectionProblem(form, connection), QString())
                << file.toStdString() << ": " << connection.sender.toStdString() << " "
                << connection.signal.toStdString();
        }
    }
    // A connection with a misspelt part is found out, by the part it misses.
    const std::pair<TConnection, QString> misspelt[] = {
        {{"N1", "triggered()", "TForm1", "N1Clik()"}, "TForm1 has no slot N1Clik()"},
        {{"N1", "trigered()", "TForm1", "N1Click()"}, "N1 has no signal trigered()"},
        {{"N7", "triggered()", "TForm1", "N1Click()"}, "no object named N7"},
        {{"TForm1", "OnPaint(TObject*)", "TForm1", "FormKeyDown(TObject*,WORD&,TShiftState)"},
         "FormKeyDown(TObject*,WORD&,TShiftState) does not take the arguments of "
         "OnPaint(TObject*)"},
    };
    for (const auto& [connection, problem] : misspelt) {
        EXPECT_EQ(ConnectionProblem(Form1, connection), problem);
    }
}

TEST_F(WindowTest, BothFormDescriptionsHoldOnlySettingsTheFormsKnow) {
    EXPECT_EQ(DescriptionErrors(Form1), QStringList());
    EXPECT_EQ(DescriptionErrors(AboutBox), QStringList());
}

// A setting the loader does not know, or a value it does not take, is reported with the
// form's and the control's name, instead of falling back to a default in silence.
TEST_F(WindowTest, AWrongSettingInADescriptionIsReportedByName) {
    struct Case {
        std::function<QWidget*(QWidget*)> control; // null: the form itself
        const char* setting;
        QVariant good, bad;
        QString error;
    };
    const auto make = [](auto* control) {
        return [control](QWidget* form) {
            auto* made = new std::remove_pointer_t<decltype(control)>(form);
            made->setObjectName("Control");
            return made;
        };
    };
    const Case cases[] = {
        {nullptr, "Color", "clBtnFace", "clBlu",
         "TMadeUp: Color \"clBlu\" is not among clBlack, "
         "clRed, clBlue, clWindowText, clBtnFace, clBtnText"},
        {nullptr, "BorderStyle", "bsDialog", "bsSizeable",
         "TMadeUp: BorderStyle \"bsSizeable\" is not among bsSingle, bsDialog"},
        {nullptr, "BorderIcons", "biSystemMenu,biMinimize", "biSystemMenu,biMaximize",
         "TMadeUp: BorderIcons \"biSystemMenu,biMaximize\" is not among biSystemMenu, "
         "biMinimize"},
        {nullptr, "Position", "poMainFormCenter", "poCentre",
         "TMadeUp: Position \"poCentre\" is not among poDesigned, poScreenCenter, "
         "poMainFormCenter"},
        {nullptr, "ClientWidth", 422, "422", "TMadeUp: ClientWidth \"422\" is not a number"},
        {nullptr, "KeyPreview", true, 1, "TMadeUp: KeyPreview \"1\" is not true or false"},
        {make((TLabel*)nullptr), "FontColor", "clBlue", "blue",
         "TMadeUp.Control: FontColor \"blue\" is not among clBlack, clRed, clBlue, "
         "clWindowText, clBtnFace, clBtnText"},
        {make((TLabel*)nullptr), "FontHeight", 11, "11px",
         "TMadeUp.Control: FontHeight \"11px\" is not a number"},
        {make((TMemo*)nullptr), "Alignment", "taRightJustify", "taRight",
         "TMadeUp.Control: Alignment \"taRight\" is not among taLeftJustify, taCenter, "
         "taRightJustify"},
        {make((TStatusBar*)nullptr), "Panels", "50, 80", "50;80",
         "TMadeUp.Control: Panels \"50;80\" is not numbers separated by commas"},
        {make((TPanel*)nullptr), "BevelInner", "bvLowered", "bvLower",
         "TMadeUp.Control: BevelInner \"bvLower\" is not among bvNone, bvLowered, bvRaised"},
        {make((TButton*)nullptr), "ModalResult", 1, "mrOk",
         "TMadeUp.Control: ModalResult \"mrOk\" is not a number"},
    };
    for (const Case& c : cases) {
        TForm form;
        form.setObjectName("TMadeUp");
        QWidget* target = c.control ? c.control(&form) : &form;
        target->setProperty(c.setting, c.good);
        EXPECT_EQ(DescriptionErrors(&form), QStringList()) << c.setting;
        target->setProperty(c.setting, c.bad);
        EXPECT_EQ(DescriptionErrors(&form), QStringList{c.error}) << c.setting;
    }

    // A setting of another class, or none at all.
    TForm form;
    form.setObjectName("TMadeUp");
    auto* label = new TLabel(&form);
    label->setObjectName("Link");
    label->setProperty("BevelOuter", "bvRaised");
    form.setProperty("Colour", "clBlue");
    EXPECT_EQ(DescriptionErrors(&form),
              QStringList({"TMadeUp: Colour \"clBlue\" is not a setting of a TForm",
                           "TMadeUp.Link: BevelOuter \"bvRaised\" is not a setting of a TLabel"}));
    EXPECT_THROW(Setting(&form, "Colour"), std::logic_error)
        << "the program asks for no such setting";

    // Loading such a form warns of each mistake.
    form.setProperty("Color", "clBlu");
    const TMessages messages;
    form.Loaded();
    EXPECT_EQ(
        messages.messages,
        QStringList({"Form description: TMadeUp: Colour \"clBlue\" is not a setting of a TForm",
                     "Form description: TMadeUp: Color \"clBlu\" is not among clBlack, "
                     "clRed, clBlue, clWindowText, clBtnFace, clBtnText",
                     "Form description: TMadeUp.Link: BevelOuter \"bvRaised\" is not a "
                     "setting of a TLabel"}));
}
