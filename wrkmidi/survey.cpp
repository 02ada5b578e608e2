// The first pass: the survey of the whole song, up to its end record.
#include "workfile/loop.hpp"
#include "wrkmidi/song.hpp"

namespace wrkmidi {

// The second pass reads every track's head again and tells a cut there; it
// reads the events too, so the survey leaves them unread.
void surveySong(Song& song)
{
    using namespace workfile;
    if (workfile::surveySong(song.conversion.source, song.survey, EventCuts::Quiet, NoteTallies::Skip) ==
        RecordsEnd::Truncated)
        common::sourceEndedEarly(song.conversion, kTruncatedFile);
}

}  // namespace wrkmidi
