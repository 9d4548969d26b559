// The search field of the help viewer: as a search is typed, a list under the viewer's
// buttons shows the topics that hold all its words, best first, each with its title and
// a line of its text. Enter opens the best, Down goes into the list; the list, and the
// index behind it, are made when the first search is typed.
#pragma once

#include "HelpSearch.h"

#include <QLineEdit>
#include <functional>
#include <memory>

class QBoxLayout;
class QListWidget;
class QListWidgetItem;

class THelpSearchBox : public QLineEdit {
    Q_OBJECT
  public:
    // The list goes into `place` at `index`; `pages` gives the topics to index when
    // the first search is typed.
    THelpSearchBox(QWidget* parent, QBoxLayout* place, int index,
                   std::function<std::vector<THelpPage>()> pages);
    ~THelpSearchBox() override;

    // The list of results, or nullptr before the first search.
    QListWidget* Results() const { return results_; }
    bool ResultsShown() const;
    void HideResults();
    // Forgets the index, so that the next search makes it again from the help file.
    void Forget();

  signals:
    // A result was chosen: its topic, and the first word of the search.
    void TopicChosen(THelpContext context, const QString& word);

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Search(const QString& query);
    void Choose(QListWidgetItem* item);

    QBoxLayout* place_;
    int index_;
    std::function<std::vector<THelpPage>()> pages_;
    std::unique_ptr<THelpSearch> search_;
    QListWidget* results_ = nullptr;
};
