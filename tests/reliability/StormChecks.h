// What must hold on the main window after any event of the storm.
#pragma once

#include <QImage>
#include <qnamespace.h>
#include <string>

namespace orvenna_test {

struct TFailure {
    std::string Category; // what kind of check failed; shrinking keeps to the same kind
    std::string Detail;
    explicit operator bool() const { return !Category.empty(); }
};

// The figure table, the texts, the cursor, the window's answering and the figures'
// band; the first thing that does not hold. `buttons` are those held now;
// `keyHighlight` says the highlight was last set by a key, which leaves the cursor.
TFailure CheckWindow(Qt::MouseButtons buttons, bool keyHighlight);

// The figure table and the run's variables as text, to see whether anything changed.
std::string TableText();

// What the figures' band must show for the table as it stands.
QImage ExpectedBand();

} // namespace orvenna_test
