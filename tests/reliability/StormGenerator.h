// The event storm's source: seeded random events of every kind the main window can get.
#pragma once

#include "StormEvent.h"

#include <cstdint>
#include <random>
#include <vector>

namespace orvenna_test {

// Makes random events: moves anywhere (inside, on every edge, far outside, the extreme
// 32-bit values), presses and releases of each button, left drags out of the window,
// restarts at any moment, repaints, minimize and restore, the help topic of the test,
// the about box, and keys: those the figures take, with and without modifiers, and
// others. Presses on the menu bar are left out: they open the menus, whose
// commands come as events of their own. The same seed gives the same events for the
// same run of the window.
class TStormGenerator {
  public:
    TStormGenerator(std::uint64_t seed, int menuBarHeight);

    // Appends the next event, or the few events of one gesture, to `events`; the
    // figures' places are taken from the table as it stands.
    void Next(std::vector<TStormEvent>& events);

  private:
    double X();
    double Y();
    double ExtremeValue();
    bool Chance(double probability);
    int Between(int low, int high);
    Qt::MouseButton AnyButton();
    // A place for a press: anywhere but on the menu bar.
    void PressPlace(double& x, double& y);

    std::mt19937_64 random_;
    int menuBarHeight_;
    Qt::MouseButtons held_; // the buttons held as the events so far leave them
};

} // namespace orvenna_test
