// What the notes are drawn over: a faint line along the row of every C with
// its octave's name, barlines from the meter map with the numbers of every
// fourth measure, and the tempi of the tempo map above the roll.
#pragma once

#include "wrkroll/roll.hpp"

namespace wrkroll {

void drawGrid(Roll& roll);

}  // namespace wrkroll
