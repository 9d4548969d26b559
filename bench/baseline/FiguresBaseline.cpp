// The baseline for what the user feels: a plain Qt widget of Orvenna's client area's
// size that draws the same five outlines and titles with QPainter and repaints on every
// move. The figure under the mouse is red; a release over it takes it away; once all
// five are gone they come back, and a release over one then opens a help window with
// that figure's topic, read from the help file (an SQLite database). The help window is
// what a plain Qt program with the same tools would have: a main window whose tool bar
// holds four buttons (back, forward, contents, print) and a search field, above a
// QTextBrowser, all made when the first topic is asked for.
//
//   orvenna_figures_baseline HELP_FILE [X Y]     the window's place on the screen
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBrowser>
#include <QToolBar>
#include <QWidget>
#include <memory>
#include <sqlite3.h>

namespace {

struct Figure {
    QRect box; // Left, Top, Right, Bottom as in Orvenna: right and bottom exclusive
    QString title;
    bool gone = false;
};

class Figures : public QWidget {
  public:
    explicit Figures(QString helpFile) : helpFile_(std::move(helpFile)) {
        setWindowTitle(QStringLiteral("Figures"));
        setFixedSize(422, 247);
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        const char* names[] = {"Квадрат", "Треугольник", "Круг", "Прямоугольник", "Зигзаг"};
        const int widths[] = {50, 50, 50, 90, 60};
        int left = 10;
        for (int i = 0; i < 5; ++i) {
            figures_[i].box = QRect(QPoint(left, 10), QPoint(left + widths[i], 60));
            figures_[i].title = QString::fromUtf8(names[i]);
            left += widths[i] + 25;
        }
        QFont face = font();
        face.setPixelSize(11);
        face.setStyleStrategy(QFont::NoAntialias);
        setFont(face);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor face = palette().color(QPalette::Button);
        painter.fillRect(rect(), face);
        painter.setBrush(face);
        painter.setBackground(face);
        painter.setBackgroundMode(Qt::OpaqueMode);
        const QFontMetrics metrics(font());
        for (int i = 0; i < 5; ++i) {
            const Figure& f = figures_[i];
            if (f.gone) {
                continue;
            }
            const QRect box(f.box.left(), f.box.top(), f.box.width() - 1, f.box.height() - 1);
            painter.setPen(QPen(i == hot_ ? Qt::red : Qt::black, 0));
            const int l = f.box.left(), t = f.box.top();
            switch (i) {
            case 0:
            case 3:
                painter.drawRect(box);
                break;
            case 1:
                painter.drawPolyline(QPolygon({box.bottomLeft(), QPoint(box.center().x(), t),
                                               box.bottomRight(), box.bottomLeft()}));
                break;
            case 2:
                painter.drawEllipse(box);
                break;
            default:
                painter.drawPolyline(
                    QPolygon({QPoint(l, t + 8), QPoint(l + 25, t), QPoint(l + 7, t + 21),
                              QPoint(l + 45, t + 8), QPoint(l + 8, t + 35), QPoint(l + 58, t + 15),
                              QPoint(l + 27, t + 42), QPoint(l + 59, t + 29),
                              QPoint(l + 40, t + 50), QPoint(l + 60, t + 42)}));
                break;
            }
            const int width = metrics.horizontalAdvance(f.title);
            painter.drawText(QPoint(l + (f.box.width() - width) / 2, 65 + metrics.ascent()),
                             f.title);
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        hot_ = -1;
        if (at.y() >= 10 && at.y() <= 60) {
            for (int i = 0; i < 5; ++i) {
                const Figure& f = figures_[i];
                if (!f.gone && at.x() > f.box.left() && at.x() < f.box.left() + f.box.width()) {
                    hot_ = i;
                    break;
                }
            }
        }
        repaint();
    }

    void mouseReleaseEvent(QMouseEvent*) override {
        if (hot_ < 0) {
            return;
        }
        if (done_) {
            ShowTopic((hot_ + 1) * 10);
            return;
        }
        figures_[hot_].gone = true;
        hot_ = -1;
        ++chosen_;
        if (chosen_ == 5) {
            done_ = true;
            for (Figure& f : figures_) {
                f.gone = false;
            }
        }
        repaint();
    }

  private:
    void ShowTopic(int context) {
        QString title, body;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(helpFile_.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* query = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT title, body FROM topic WHERE context = ?1", -1,
                                   &query, nullptr) == SQLITE_OK) {
                sqlite3_bind_int(query, 1, context);
                if (sqlite3_step(query) == SQLITE_ROW) {
                    title = QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
                    body = QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(query, 1)));
                }
            }
            sqlite3_finalize(query);
        }
        sqlite3_close(db);
        if (!help_) {
            MakeHelpWindow();
        }
        help_->setWindowTitle(title);
        browser_->setPlainText(title + QStringLiteral("\n\n") + body);
        help_->show();
        help_->raise();
        help_->activateWindow();
    }

    void MakeHelpWindow() {
        help_ = std::make_unique<QMainWindow>();
        QToolBar* tools = help_->addToolBar(QStringLiteral("Справка"));
        tools->setMovable(false);
        browser_ = new QTextBrowser(help_.get());
        tools->addAction(QStringLiteral("Назад"), browser_, &QTextBrowser::backward);
        tools->addAction(QStringLiteral("Вперёд"), browser_, &QTextBrowser::forward);
        tools->addAction(QStringLiteral("Содержание"));
        tools->addAction(QStringLiteral("Печать"));
        auto* search = new QLineEdit(tools);
        search->setPlaceholderText(QStringLiteral("Поиск"));
        tools->addWidget(search);
        help_->setCentralWidget(browser_);
        help_->resize(480, 460);
        help_->move(geometry().right() + 9, geometry().top());
    }

    QString helpFile_;
    Figure figures_[5];
    int hot_ = -1;
    int chosen_ = 0;
    bool done_ = false;
    std::unique_ptr<QMainWindow> help_;
    QTextBrowser* browser_ = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    Figures window(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    if (argc > 3) {
        window.move(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    window.show();
    return QApplication::exec();
}
