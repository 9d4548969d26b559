// The start-up and memory baseline: a plain Qt Widgets main window with a menu bar, a
// read-only text box and a status bar, nothing else. It shows the same menus and texts
// as Orvenna's main window, at the same size, so that what differs is Orvenna itself.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextEdit>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Baseline"));

    QMenu* test = window.menuBar()->addMenu(QStringLiteral("Тест"));
    test->addAction(QStringLiteral("Начать заново"));
    test->addSeparator();
    test->addAction(QStringLiteral("Выход"), &application, &QApplication::quit);
    QMenu* help = window.menuBar()->addMenu(QStringLiteral("Справка"));
    help->addAction(QStringLiteral("О тесте"));
    help->addAction(QStringLiteral("О программе"));

    auto* text = new QTextEdit(&window);
    text->setReadOnly(true);
    text->setAlignment(Qt::AlignHCenter);
    text->setPlainText(
        QStringLiteral("Посмотрите на пять фигур, изображенных на странице.\n\n"
                       "Выберите из них ту, в отношении которой вы можете сказать: "
                       "Это - \"Я\".\n\nНе занимайтесь никаким логическим анализом, не "
                       "раздумывайте долго. Постарайтесь почувствовать свою форму."));
    window.setCentralWidget(text);
    window.statusBar()->showMessage(QStringLiteral("Для выбора фигуры щелкните на ней мышью"));

    window.resize(422, 247 + window.menuBar()->sizeHint().height());
    window.show();
    return QApplication::exec();
}
