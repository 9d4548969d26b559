// Qt lays out a new text box's empty text once in the application's font, before the
// box takes the font it is given: a face that the box may never show is loaded for it.
// Made while this holder lives, a text box is laid out in `face` from the start.
#pragma once

#include <QApplication>
#include <QFont>
#include <optional>

class TApplicationFontAs {
  public:
    explicit TApplicationFontAs(const QFont& face) {
        if (face != QApplication::font()) {
            saved_ = QApplication::font();
            QApplication::setFont(face);
        }
    }
    ~TApplicationFontAs() {
        if (saved_) {
            QApplication::setFont(*saved_);
        }
    }
    TApplicationFontAs(const TApplicationFontAs&) = delete;
    TApplicationFontAs& operator=(const TApplicationFontAs&) = delete;

  private:
    std::optional<QFont> saved_;
};
