// Work file to Copyist stream file: the selection of tracks from the track
// stats records, the key signature from the vars record, and the notes of
// the selected tracks' events, each track with the clef the user gives it.
// The state of one run is a Copy, handed to each step.
#pragma once

#include <bitset>

#include "common/binfile.hpp"
#include "common/converter.hpp"
#include "wrkcopyist/stream.hpp"

namespace wrkcopyist {

// The stream file is written through fCopyist into the conversion's target.
struct Copy {
    explicit Copy(common::Conversion& c) : conversion(c)
    {
        fCopyist.attach(c.target.fd());
        c.writer = &fCopyist;
    }

    common::Conversion& conversion;  // the work file (source) and the stream file (target)
    common::OutFile fCopyist;
    StreamHeader header;
    // One flag per track number, set by the track's latest track stats record.
    std::bitset<65536> selected;
};

// Writes the stream header's first copy: no tracks, no key signature.
void writeStreamHeader(Copy& copy);

// Converts records up to the end record; a file that ends first is
// reported, the target left as it was, and the program ends with status 1.
void convertRecords(Copy& copy);

// Rewrites the stream header with the final track count, key signature and clefs.
void finishStream(Copy& copy);

// Once the stream file is complete: tells the user how it went.
void reportStream(const Copy& copy);

}  // namespace wrkcopyist
