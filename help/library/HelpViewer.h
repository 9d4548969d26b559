// The help viewer: a window of its own that shows topics of a help file.
#pragma once

#include "HelpFile.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QBoxLayout;
class QLabel;
class QTextBrowser;
class QToolButton;
class QUrl;
class THelpFindBar;
class THelpSearchBox;
struct THelpPage;

// The viewer window: the topic's title and text, links between topics, and back and
// forward through the topics shown, each time to the place in the topic where the
// reader was. It reads help files and writes nothing; a link to a web or mail address is
// reported by LinkOutFollowed, for the desktop to open; other links are ignored, and so
// is a mail link that is not one address (OutsideAddressFault). The address a link leads
// out to, or why it is not followed, shows at the bottom of the text while the pointer
// is over it. Ctrl+F finds in the topic (F3, Shift+F3: the next and the previous match),
// Ctrl+Shift+F searches all topics, Alt+Home or «Содержание» lists them, and Ctrl+P
// prints the topic. The first Esc
// closes the find bar or the list of results; Esc and Ctrl+W close it; Ctrl++, Ctrl+- and Ctrl+0
// make its text larger, smaller and as it was; in the text, Alt+Down and Alt+Up go to the next and
// the previous heading.
class THelpViewer : public QWidget {
    Q_OBJECT
  public:
    // `face` is the font of the viewer's text; by default the application's.
    explicit THelpViewer(const QFont& face = QApplication::font());

    // How many places back and forward remember: the latest ones, so that a long
    // session does not keep every topic it ever opened.
    static constexpr std::size_t HistoryLength = 100;

    // Shows topic `context` of help file `name` and makes it the latest in the history.
    // Returns whether the topic could be shown; if not, the window says why.
    bool Open(const QString& name, THelpContext context);
    void Back();
    void Forward();
    bool CanGoBack() const;
    bool CanGoForward() const;

    // What the window shows now.
    THelpContext Context() const { return shown_.Context; }
    THelpError Error() const { return shown_.Error; }
    QString Title() const { return shown_.Title; }
    QString Text() const;
    QTextBrowser* Browser() const { return browser_; }
    // Where the address of a link out of the help shows, while the link is hovered.
    QLabel* LinkTarget() const { return linkTarget_; }

    // Shows the page «Содержание»: every topic of the help file shown, by title, a link
    // each; it takes its place in the history as a topic does.
    void ShowContents();
    bool ShowingContents() const;

    // The find bar (made when first opened) and the search field.
    void OpenFindBar();
    THelpFindBar* FindBar() const { return findBar_; }
    THelpSearchBox* SearchBox() const { return searchBox_; }
    // Opens topic `context` of the help file shown with the first word that begins with
    // `word` selected and the text focused, as a chosen search result does.
    void OpenFound(THelpContext context, const QString& word);

    // Prints the topic shown (or the contents page) through the print dialog.
    void Print();

    // Follows a link of the topic shown, as a click on it does.
    void FollowLink(const QUrl& link);

    // How many steps the text is made larger (negative: smaller) than at first.
    int Zoom() const { return zoom_; }
    void SetZoom(int steps);
    static constexpr int MinZoom = -4, MaxZoom = 12;

    // Places the window when it is shown the first time: beside `owner` on the side of
    // the screen with room, narrowed to that room down to its narrowest if need be;
    // where neither side has room but the work area holds both windows side by side,
    // `owner`'s window moves aside to make it (where the program may place windows).
    // Only on a screen too narrow for both does it cover `owner`, and then below the
    // part `owner` draws above its controls, where the height allows. Never larger than
    // the screen's available area.
    void PlaceBeside(QWidget* owner);
    // The narrowest the viewer is made to stand beside its owner: kNarrowest, or the
    // width its buttons and search field need where that is more.
    static constexpr int kNarrowest = 320;
    int Narrowest() const;
    // Once shown: moves the window back inside the screen's available area when its
    // frame turns out larger than PlaceBeside guessed (a resizable window's frame may
    // have a grip its owner's lacks).
    void KeepInsideOnceFramed();

  signals:
    // A topic (or the message why it cannot show) has replaced what the window showed.
    void TopicShown();
    // A link to a web or mail address was followed; `address` is what may be handed on
    // to the desktop (a mail link keeps only its recipient and subject).
    void LinkOutFollowed(const QString& address);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct TPlace {
        QString Name;
        THelpContext Context = 0;
        int Scroll = 0;        // where the reader was in the topic when leaving it
        bool Contents = false; // the page «Содержание» rather than a topic
    };

    bool Visit(const TPlace& place);
    void ShowContentsPage(const QString& path);
    void MakeContentsAndSearch(QBoxLayout* buttons);
    void Escape();
    void FindNext(bool forward);
    void SelectWord(const QString& word);
    std::vector<THelpPage> Pages();

    void RememberScroll();
    void ApplyScroll();

    bool Show(const TPlace& place);
    QString ErrorText(const THelpTopic& topic, const QString& name, const QString& path) const;
    // The parts of the window's making: Back and Forward with their keys, and the
    // window's other keys; the text with its links and the label that shows where a
    // link leads.
    void MakeButtonsAndKeys();
    void MakeText();
    void UpdateButtons();
    void ShowLinkTarget(const QUrl& link);

    QTextBrowser* browser_;
    QToolButton* back_;
    QToolButton* forward_;
    QToolButton* contents_ = nullptr;
    QToolButton* print_ = nullptr;
    THelpSearchBox* searchBox_ = nullptr;
    THelpFindBar* findBar_ = nullptr; // made on first use
    QLabel* linkTarget_;
    std::vector<TPlace> history_;
    std::size_t current_ = 0;
    THelpTopic shown_;
    THelpBook book_; // the help file shown, kept open
    QString path_;   // where it was found
    bool placed_ = false;
    TGuessedFrame guessedFrame_; // placed with it, until the real frame is known
    QRect placeArea_;            // the screen's available area it was placed in
    int zoom_ = 0;
    int pendingScroll_ = -1; // to restore once the topic's text is laid out
};

// Looks for help files in `folders` instead of beside the program (for tests); an
// empty list restores the usual folders.
void SetHelpFolders(const QStringList& folders);
