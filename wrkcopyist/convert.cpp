#include "wrkcopyist/convert.hpp"

#include <cctype>
#include <cstdint>

#include "common/console.hpp"
#include "keysig/keysig.hpp"
#include "workfile/loop.hpp"
#include "workfile/read.hpp"
#include "wrkcopyist/keypress.hpp"

namespace wrkcopyist {

using namespace workfile;
using common::out;

namespace {

constexpr const char* kClefQuestion = "\nEnter clef for track %d\n<T>reble or <B>ass? ";
constexpr const char* kNoTracksWarning = "Warning: there were no selected tracks, so nothing was converted.\n";
void writeNote(Copy& copy, const NoteRecord& note)
{
    NoteBytes bytes = packNote(note);
    copy.fCopyist.write(bytes.data(), bytes.size());
}

// Asks until the key is t or b, in either case; the end of the input ends the run.
char askClef(Copy& copy, unsigned trackNumber)
{
    for (;;) {
        out().print(kClefQuestion, trackNumber);
        int key = readKeyPress();
        if (key < 0)
            common::failConversion(copy.conversion, "Unexpected end of input", "");
        out().put('\n');
        char clef = static_cast<char>(std::tolower(key));
        if (clef == kTreble || clef == kBass)
            return clef;
    }
}

void readTrackStats(Copy& copy, RecordBody& body)
{
    TrackStats track = readTrackStatsBody(body);
    copy.selected[track.tnum] = (track.flags & kTrackSelected) != 0;
}

// Writes the notes of a selected track that has events, then its
// end-of-track record; false when the record gives no track.
bool convertTrack(Copy& copy, RecordBody& body)
{
    TrackEventsHead head = readTrackEventsHead(body);
    if (!copy.selected[head.tnum] || head.numEvents == 0)
        return false;

    copy.header.clefs[copy.header.trackCount] = askClef(copy, head.tnum + 1u);
    // A track without notes ends at pitch 0, start 0.
    NoteRecord last;
    for (unsigned k = 0; k < head.numEvents; ++k) {
        st_event_20 event = readEvent(body);
        if (!isNote(event.stat))
            continue;
        last = {copyistPitch(event.data[0]), copyistStart(event.time), copyistDuration(event.dur)};
        writeNote(copy, last);
    }
    last.duration = kEndOfTrack;
    writeNote(copy, last);

    if (copy.fCopyist.failed())
        common::targetWriteFailed(copy.conversion);
    if (copy.conversion.source.error())
        common::failConversion(copy.conversion, "File error", "");
    return true;
}

void readTrackEvents(Copy& copy, RecordBody& body)
{
    if (copy.header.trackCount < kMaxTracks && convertTrack(copy, body))
        ++copy.header.trackCount;
}

void readVarsA(Copy& copy, RecordBody& body)
{
    copy.header.keySig = keysig::copyistKeyWord(readVars(body).KeySig);
}

constexpr RecordReader<Copy> skipQuietly = passOver<Copy>;

// Record readers by record ID; IDs without a reader (9 among them) are unknown.
constexpr RecordReader<Copy> kReaders[9] = {
    nullptr,     readTrackStats, readTrackEvents, readVarsA,   skipQuietly,
    skipQuietly, skipQuietly,    skipQuietly,     skipQuietly,
};

}  // namespace

void writeStreamHeader(Copy& copy)
{
    HeaderBytes bytes = packHeader(copy.header);
    copy.fCopyist.write(bytes.data(), bytes.size());
    // Sent at once, so that a target that takes no bytes is known before any question.
    if (!copy.fCopyist.flush())
        common::targetWriteFailed(copy.conversion);
}

void convertRecords(Copy& copy)
{
    if (readRecords(copy.conversion.source, copy, {kReaders}) == RecordsEnd::Truncated)
        common::sourceEndedEarly(copy.conversion, kTruncatedFile);
}

void finishStream(Copy& copy)
{
    HeaderBytes bytes = packHeader(copy.header);
    copy.fCopyist.patch(0, bytes.data(), bytes.size());
}

void reportStream(const Copy& copy)
{
    if (copy.header.trackCount == 0)
        out().put(kNoTracksWarning);
    out().put("Done.\n");
}

}  // namespace wrkcopyist
