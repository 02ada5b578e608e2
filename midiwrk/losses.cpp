// The lines that tell what a work file could not hold, one per kind of loss.
#include <array>

#include "midiwrk/song.hpp"

namespace midiwrk {

namespace {

// Indexed by the value of Loss, so the rows must stand in the order of that enum: a row out of
// place tells the wrong loss. Each pair has the wording for one case, then for several. A row too
// few still compiles and leaves an empty pair at the end. The limits in the texts are typed out
// and must follow the constants, such as kMaxDuration, if those change.
constexpr std::array<common::LossLine, kLossKinds> kLossLines = {{
    {"track beyond the 256 a work file holds left out", "tracks beyond the 256 a work file holds left out"},
    {"track name longer than 79 bytes cut to 79", "track names longer than 79 bytes cut to 79"},
    {"note without an end, ended at its track's end", "notes without an end, ended at their track's end"},
    {"note longer than 65535 ticks cut to 65535", "notes longer than 65535 ticks cut to 65535"},
    {"Note Off without a note to end left out", "Note Offs without a note to end left out"},
    {"event past tick 16777215 left out", "events past tick 16777215 left out"},
    {"tempo rounded to whole beats a minute, 1 to 65535", "tempi rounded to whole beats a minute, 1 to 65535"},
    {"tempo of a file timed in SMPTE frames left out", "tempi of a file timed in SMPTE frames left out"},
    {"time signature inside a measure moved to the next barline",
     "time signatures inside a measure moved to the next barline"},
    {"time signature of numerator 0 or in 64ths or finer left out",
     "time signatures of numerator 0 or in 64ths or finer left out"},
    {"time signature past measure 65535 left out", "time signatures past measure 65535 left out"},
    {"key signature after the first or of more than 7 sharps or flats left out",
     "key signatures after the first or of more than 7 sharps or flats left out"},
    {"sysex message after tick 0 stored with autosend 0", "sysex messages after tick 0 stored with autosend 0"},
    {"sysex message beyond the 256 buffers left out", "sysex messages beyond the 256 buffers left out"},
    {"sysex message longer than 65535 bytes left out", "sysex messages longer than 65535 bytes left out"},
    {"text, lyric, marker, cue point, copyright or other meta event left out",
     "text, lyric, marker, cue point, copyright or other meta events left out"},
}};

}  // namespace

void reportLosses(const Song& song)
{
    // Works on a copy, because the song is const here and its two sets of counts stay apart.
    Losses all = song.losses;
    // The same kind can occur in both sets: 2 tempi past the last tick and 3 track events past it
    // make one line for 5 events.
    for (std::size_t k = 0; k < kLossKinds; ++k)
        all.counts[k] += song.trackLosses.counts[k];
    common::reportLosses("midiwrk", kLossLines, all);
}

}  // namespace midiwrk
