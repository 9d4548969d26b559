// The client area of a form: the image the program draws on, where the controls leave
// it uncovered, and its first paint.
#include "Controls.h"
#include "Forms.h"

#include <QApplication>
#include <QTextDocument>
#include <gtest/gtest.h>

// The image covers the bounding rectangle of what the control leaves visible: a bottom band of 20
// rows leaves 100 × 30, while a control in the middle cuts out no rectangle and leaves the full
// 100 × 50.
TEST(ClientArea, ItsImageHoldsWhatTheControlsLeaveUncoveredAndIsMadeWhenFirstNeeded) {
    struct Case {
        const char* what;
        QRect control;
        QSize image;
    };
    const Case cases[] = {
        {"a band across the bottom", QRect(0, 30, 100, 20), QSize(100, 30)},
        {"a band down the right side", QRect(60, 0, 40, 50), QSize(60, 50)},
        {"a control in the middle", QRect(20, 10, 40, 20), QSize(100, 50)},
        {"the whole area", QRect(0, 0, 100, 50), QSize(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TClientArea area;
        area.resize(100, 50);
        QWidget control(&area);
        control.setGeometry(c.control);
        area.ResetSurface(Qt::gray);
        // ResetSurface only sizes the canvas clip; the image itself is not made yet.
        EXPECT_FALSE(area.SurfaceMade());
        EXPECT_EQ(area.Canvas().ClipRect(), (TRect{0, 0, c.image.width(), c.image.height()}));
        area.Canvas().FillRect(TRect{0, 0, 100, 50});
        // When the control covers everything, the clip is empty and a draw call makes no image.
        EXPECT_EQ(area.SurfaceMade(), !c.image.isEmpty())
            << "drawing makes the image, unless there is nowhere to draw";
        EXPECT_EQ(area.Surface().size(), c.image);
    }
}

TEST(ClientArea, MakingATextBoxLeavesTheApplicationsFontAsItWas) {
    // The application font is saved before the memo is built, so any change the memo makes to it
    // would show in the comparison.
    const QFont application = QApplication::font();
    QWidget form;
    QFont face(QStringLiteral("DejaVu Sans Condensed"));
    face.setPixelSize(11);
    form.setFont(face);
    TMemo memo(&form);
    EXPECT_EQ(QApplication::font(), application);
    // The memo, and its document's default font, take the form's font.
    EXPECT_EQ(memo.font(), form.font());
    EXPECT_EQ(memo.document()->defaultFont(), form.font());
}

TEST(ClientArea, TellsOfItsFirstPaintOnce) {
    TClientArea area;
    area.resize(100, 50);
    area.ResetSurface(Qt::gray);
    int told = 0;
    QObject::connect(&area, &TClientArea::FirstPainted, [&] { ++told; });
    // A second grab paints again, but FirstPainted must not be emitted again.
    area.grab();
    area.grab();
    EXPECT_EQ(told, 1);
}
