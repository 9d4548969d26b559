// What an event storm did: how many events of each kind, and what they brought about.
#pragma once

#include "StormEvent.h"
#include "Unit2.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace orvenna_test {

// Counters for one storm: Count raises most of them after each event, while FigureHelp, AboutBoxes
// and BlockedClicks are raised only by TStormPlayer as it plays.
struct TStormStats {
    int Events = 0, Choices = 0, Results = 0, Restarts = 0, FigureHelp = 0, AboutTest = 0,
        AboutBoxes = 0, BlockedClicks = 0, Minimized = 0, Repaints = 0, DragsOut = 0, Keys = 0,
        KeyChoices = 0;

    // Counts the event just applied; `nextRank` and `done` are the run's state before it.
    void Count(const TStormEvent& event, int nextRank, bool done) {
        ++Events;
        // A choice is an event after which NextRank is above its value before the event, counted
        // only while the test was not yet done.
        Choices += NextRank > nextRank && !done;
        // Counts the event that finished the test: TestDone is true now but was false before.
        Results += TestDone && !done;
        Restarts += event.Kind == TStormKind::Restart;
        AboutTest += event.Kind == TStormKind::AboutTest;
        Minimized += event.Kind == TStormKind::Minimize;
        Repaints += event.Kind == TStormKind::Paint;
        Keys += event.Kind == TStormKind::Key;
        KeyChoices += event.Kind == TStormKind::Key && NextRank > nextRank && !done;
        // A left release more than 600 pixels from the client origin on either axis counts as a
        // drag out: (-700, 50) counts, (590, 590) does not.
        DragsOut += event.Kind == TStormKind::Release && event.Button == Qt::LeftButton &&
                    (std::abs(event.X) > 600 || std::abs(event.Y) > 600);
    }

    // One line with every counter, in the order they are declared.
    std::string Text() const {
        std::ostringstream text;
        text << Events << " events: " << Choices << " choices, " << Results << " results, "
             << Restarts << " restarts, " << FigureHelp << " figure help topics, " << AboutTest
             << " times \"О тесте\", " << AboutBoxes << " about boxes with " << BlockedClicks
             << " clicks held off, " << Minimized << " minimizings, " << Repaints << " repaints, "
             << DragsOut << " left drags released far outside, " << Keys << " keys, which made "
             << KeyChoices << " choices";
        return text.str();
    }
};

} // namespace orvenna_test
