// Work file to piano-roll picture in SVG. The source is read twice: a survey
// (see workfile/survey.hpp) that fixes the picture's size, legend and maps, then a
// pass that draws every note of every track events record as it reads it.
// The state of one run is a Roll, handed to each step.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "common/binfile.hpp"
#include "common/converter.hpp"
#include "workfile/survey.hpp"
#include "wrkroll/layout.hpp"
#include "wrkroll/options.hpp"

namespace wrkroll {

// A piece of a note's text that depends only on its key or velocity, made
// once: copied whole (all kSize bytes, a copy of fixed size) and then
// counted by its length. The longest is a length and 32 bytes of words.
struct Piece {
    static constexpr std::size_t kSize = 32 + kLongestLength;
    char text[kSize] = {};
    std::size_t length = 0;
};

// The picture is written through svg into the conversion's target.
struct Roll {
    Roll(common::Conversion& c, const Settings& s) : conversion(c), settings(s)
    {
        svg.attach(c.target.fd());
        c.writer = &svg;
    }

    common::Conversion& conversion;  // the work file (source) and the picture (target)
    Settings settings;
    Survey survey;
    Layout layout;
    std::string title;  // the work file's name, as XML text
    common::OutFile svg;
    workfile::TrackCursor cursor{survey};   // the legend row of each track events record drawn
    std::array<Piece, 256> rowOfKey;        // `" y="..." width="`: the y of each key's row
    std::array<Piece, 128> restOfVelocity;  // `" height="..." opacity="..."/>` and the line end
};

// The picture's layout from the survey; says on standard error when the roll
// is drawn at a smaller scale than asked.
void planRoll(Roll& roll);

// Everything the notes are drawn over: the title, the octaves, the barlines
// and measure numbers, the tempi; or the words "no notes".
void drawHead(Roll& roll);

// Reads the source again from its start and draws the notes of every track
// events record, each in its track's colour.
void drawTracks(Roll& roll);

// The legend, one row per track, and the end of the picture.
void drawLegend(Roll& roll);

}  // namespace wrkroll
