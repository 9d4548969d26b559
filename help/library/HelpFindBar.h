// The find bar at the bottom of the help viewer: finds a text in the topic shown as it
// is typed, selects the match and scrolls it into view, and goes on to the next or the
// previous match, round from the last to the first.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QLineEdit;
class QTextBrowser;
class TStatusLine;

class THelpFindBar : public QWidget {
    Q_OBJECT
  public:
    THelpFindBar(QTextBrowser* text, QWidget* parent);

    // Shows the bar with the focus in its field, the text there selected.
    void Open();
    // Hides the bar and gives the text the focus; the match stays selected.
    void Close();
    // Selects the next (previous) match, after the last (before the first) going round.
    void Next();
    void Previous();
    // Forgets the matches of a topic that another has replaced: the next match is then
    // looked for from the top of the new one.
    void Refresh();

    QLineEdit* Field() const { return field_; }
    // «2 из 5», «Не найдено», or nothing while the field is empty.
    QString Status() const;

  private:
    void Find();
    void Select(int match, bool wrapped);
    void Tell(const QString& status);

    QTextBrowser* text_;
    QLineEdit* field_;
    TStatusLine* status_;
    std::vector<int> matches_;
    int current_ = -1;
};
