// The program's two windows, built once from their form descriptions and shown on
// the offscreen platform, with mouse input delivered the way the window system does.
#pragma once

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QPainter>
#include <QTest>
#include <QtTest/qtestmouse.h>
#include <gtest/gtest.h>
#include <vector>

namespace orvenna_test {

inline const QStringList kStartText = {
    "Посмотрите на пять фигур, изображенных на странице.",
    "",
    "Выберите из них ту, в отношении которой вы можете сказать: Это - \"Я\".",
    "",
    "Не занимайтесь никаким логическим анализом, не раздумывайте долго. Постарайтесь "
    "почувствовать свою форму.",
};
inline const QStringList kRankingText = {
    "Проранжируйте оставшиеся фигуры в порядке вашего предпочтения",
    "",
    "Последняя фигура, которую вы выберите, будет явно не вашей формой",
};
inline QStringList ResultText(const QString& ownFigure) {
    return {
        "Вы поместили на первое место " + ownFigure +
            ", это - Ваша основная фигура или субъективная форма. Именно она дает возможность "
            "определить Ваши основные, доминирующие черты характера и особенности поведения.",
        "",
        "Остальные четыре фигуры - это своеобразные модуляторы, которые могут окрашивать "
        "ведущую мелодию поведения. Сила их влияния убывает с увеличением порядкового номера.",
        "",
        "Последняя фигура указывает на форму человека, взаимодействие с которым будет "
        "представлять для Вас наибольшие трудности.",
    };
}
inline const QString kStartStatus = "Для выбора фигуры щелкните на ней мышью";
inline const QString kResultStatus = "Для просмотра информации о фигуре щелкните на ней мышью";

// The figures' names at the start of a test, from the program's own table.
inline QStringList StartNames() {
    QStringList names;
    for (std::uint8_t kind = 1; kind <= 5; ++kind) {
        names << FigureName(kind);
    }
    return names;
}

// What the main window shows: its messages, line by line, its status, and its client
// area's drawing surface.
inline QStringList MemoLines() {
    QStringList lines;
    for (int i = 0; i < Form1->Memo1->Lines->Count(); ++i) {
        lines << (*Form1->Memo1->Lines)[i];
    }
    return lines;
}
inline QString Status() {
    return Form1->StatusBar1->Panels[0]->Text;
}
inline QImage Surface() {
    return Form1->Client->Surface();
}
// The surface as the window shows it: what the message box covers is the box's own and
// is left as it was, so it is blanked here.
inline QImage ShownSurface() {
    QImage shown = Surface().copy();
    const QRect covered(Form1->Memo1->viewport()->mapTo(Form1->Client, QPoint()),
                        Form1->Memo1->viewport()->size());
    QPainter(&shown).fillRect(covered, Qt::black);
    return shown;
}
inline QRgb Pixel(int x, int y) {
    return Form1->Client->Surface().pixel(x, y);
}

// Drives the main window as the window system would: mouse input at client coordinates,
// keys, and choices of figures. Keeps the buttons it holds.
class MainWindowDriver {
  public:
    // Mouse input at client coordinates of the main window, through the window system.
    void Send(QEvent::Type type, double x, double y, Qt::MouseButton button = Qt::NoButton) {
        const QPointF local = QPointF(x, y) + QPointF(Form1->Client->mapTo(Form1, QPoint(0, 0)));
        if (type == QEvent::MouseButtonPress) {
            buttons |= button;
        } else if (type == QEvent::MouseButtonRelease) {
            buttons &= ~Qt::MouseButtons(button);
        }
        timestamp += 1000; // far apart, so no two clicks make a double click
        qt_handleMouseEvent(Form1->windowHandle(), local, Form1->mapToGlobal(local), buttons,
                            button, type, Qt::NoModifier, timestamp);
        QCoreApplication::processEvents();
    }
    void Move(double x, double y) { Send(QEvent::MouseMove, x, y); }
    void Press(double x, double y, Qt::MouseButton button = Qt::LeftButton) {
        Send(QEvent::MouseButtonPress, x, y, button);
    }
    void Release(double x, double y, Qt::MouseButton button = Qt::LeftButton) {
        Send(QEvent::MouseButtonRelease, x, y, button);
    }
    void Click(double x, double y, Qt::MouseButton button = Qt::LeftButton) {
        Press(x, y, button);
        Release(x, y, button);
    }
    void ReleaseAll() {
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            if (buttons & button) {
                Release(-5, -5, button);
            }
        }
    }

    // A key pressed and released on the main window, through the window system: it goes
    // to the control that has the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Form1->windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    }

    // Moves onto the middle of figure i and clicks it.
    void Choose(int i) {
        const TRect b = Figures[i].Bounds;
        const double x = (b.Left + b.Right) / 2, y = 35;
        Move(x + 1, y); // the window system drops a move that goes nowhere
        Move(x, y);
        Click(x, y);
    }

    Qt::MouseButtons buttons; // held now, as the events sent so far leave them
    int timestamp = 0;
};

// The main window and the about box, created once for all the tests of a program; each
// test starts a new test run, with the help, shell and error box calls recorded.
class MainWindowTest : public ::testing::Test, public MainWindowDriver {
  protected:
    static void SetUpTestSuite() {
        if (Form1 == nullptr) {
            Application->CreateForm(Form1);
            Application->CreateForm(AboutBox);
            Form1->show();
            Form1->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
        }
    }

    void SetUp() override {
        ReleaseAll();
        helpCalls.clear();
        shellCalls.clear();
        errors.clear();
        SetHelpHandler([this](const THelpCall& call) { helpCalls.push_back(call); });
        SetShellHandler([this](const TShellCall& call) { shellCalls.push_back(call); });
        Application->SetErrorBox([this](const QString& caption, const QString& text) {
            errors.push_back(caption + ": " + text);
        });
        // The user's keys go to the main window: active again, where a dialog an earlier
        // test closed left no window active (Qt on Windows leaves that to the system).
        if (!Form1->isActiveWindow()) {
            Form1->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
        }
        Form1->N1->trigger();
        QCoreApplication::processEvents();
    }

    void TearDown() override {
        ReleaseAll();
        SetHelpHandler(nullptr);
        SetShellHandler(nullptr);
        Application->SetErrorBox(nullptr);
    }

    std::vector<THelpCall> helpCalls;
    std::vector<TShellCall> shellCalls;
    QStringList errors;
};

inline const QRgb kBlack = qRgb(0, 0, 0);
inline const QRgb kRed = qRgb(255, 0, 0);
inline QRgb BtnFace() {
    return ColorToRGB(clBtnFace).rgb();
}

// Whether the figure table keeps its invariants; empty when it does.
inline std::string BrokenInvariant() {
    int red = 0;
    for (int i = 1; i <= 5; ++i) {
        if (Figures[i].Kind != i) {
            return "figure " + std::to_string(i) + " has another kind";
        }
        if (Figures[i].Color == clRed) {
            ++red;
            if (HotFigure != i) {
                return "a red figure is not the highlighted one";
            }
        } else if (Figures[i].Color != clBlack && Figures[i].Color != clBtnFace) {
            return "a figure has a colour of no state";
        }
    }
    if ((HotFigure == 0) != (red == 0) || red > 1) {
        return "highlight and red figures disagree";
    }
    // The boxes keep their widths and lie 25 pixels apart from x 10 to x 410.
    std::vector<TRect> boxes;
    for (int i = 1; i <= 5; ++i) {
        boxes.push_back(Figures[i].Bounds);
    }
    std::sort(boxes.begin(), boxes.end(),
              [](const TRect& a, const TRect& b) { return a.Left < b.Left; });
    if (boxes.front().Left != 10 || boxes.back().Right != 410) {
        return "the boxes do not span 10 to 410";
    }
    for (std::size_t k = 1; k < boxes.size(); ++k) {
        if (boxes[k].Left != boxes[k - 1].Right + 25) {
            return "the boxes are not 25 pixels apart";
        }
    }
    if (NextRank < 1 || NextRank > 6 || TestDone != (NextRank == 6)) {
        return "NextRank " + std::to_string(NextRank) + " and TestDone disagree";
    }
    std::vector<bool> seen(6, false);
    for (int r = 1; r < NextRank; ++r) {
        const int index = Ranking[r];
        if (index < 1 || index > 5 || seen[index]) {
            return "the ranking repeats or holds no figure";
        }
        seen[index] = true;
    }
    if (!TestDone) {
        for (int i = 1; i <= 5; ++i) {
            if ((Figures[i].Color == clBtnFace) != seen[i]) {
                return "the hidden figures are not the chosen ones";
            }
        }
    }
    return {};
}

} // namespace orvenna_test
