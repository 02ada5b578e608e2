#include "wrkcopyist/convert.hpp"

#include <bitset>
#include <cctype>
#include <cstdint>

#include "common/console.hpp"
#include "common/files.hpp"
#include "keysig/keysig.hpp"
#include "workfile/loop.hpp"
#include "workfile/read.hpp"
#include "wrkcopyist/keypress.hpp"
#include "wrkcopyist/stream.hpp"

namespace wrkcopyist {

using namespace workfile;
using common::out;

common::OutFile fCopyist;
std::string wrkfname;
std::string strfname;

namespace {

constexpr const char* kClefQuestion = "\nEnter clef for track %d\n<T>reble or <B>ass? ";
constexpr const char* kNoTracksWarning = "Warning: there were no selected tracks, so nothing was converted.\n";
constexpr std::uint8_t kNoteKind = 0x90;

StreamHeader header;
// One flag per track number, set by the track's latest track stats record.
std::bitset<65536> selected;

enum class Partial { Keep, Remove };

// Ends the run on a failure after both files are open.
[[noreturn]] void abandon(const std::string& message, const std::string& argument, Partial partial)
{
    fQuimbala.close();
    fCopyist.close();
    if (partial == Partial::Remove)
        common::removeOutput(strfname);
    err_exit(message, argument);
}

[[noreturn]] void writeFailed()
{
    abandon("Cannot write Copyist file", strfname, Partial::Remove);
}

[[noreturn]] void truncatedFile()
{
    out().put(kTruncatedFile);
    fQuimbala.close();
    fCopyist.close();
    common::removeOutput(strfname);
    common::quit(1);
}

bool isNote(std::uint8_t stat)
{
    return (stat & 0xF0) == kNoteKind;
}

void skipLstring()
{
    fQuimbala.skip(getLstringLen(fQuimbala));
}

void writeNote(const NoteRecord& note)
{
    NoteBytes bytes = packNote(note);
    fCopyist.write(bytes.data(), bytes.size());
}

// Asks until the key is t or b, in either case; the end of the input ends the run.
char askClef(unsigned trackNumber)
{
    for (;;) {
        out().print(kClefQuestion, trackNumber);
        int key = readKeyPress();
        if (key < 0)
            abandon("Unexpected end of input", "", Partial::Remove);
        out().put('\n');
        char clef = static_cast<char>(std::tolower(key));
        if (clef == kTreble || clef == kBass)
            return clef;
    }
}

void readTrackStats()
{
    suckUpLength(fQuimbala);
    std::uint16_t tnum = readWord(fQuimbala);
    skipLstring();  // name1
    skipLstring();  // name2
    fQuimbala.skip(4);  // chan, keyt, velt, port
    std::uint8_t flags = readByte(fQuimbala);
    selected[tnum] = (flags & kTrackSelected) != 0;
}

// Writes the notes of a selected track that has events, then its
// end-of-track record; false when the record gives no track.
bool convertTrack()
{
    suckUpLength(fQuimbala);
    std::uint16_t tnum = readWord(fQuimbala);
    std::uint16_t numEvents = readWord(fQuimbala);
    if (!selected[tnum]) {
        fQuimbala.skip(std::uint64_t{numEvents} * kEventSize);
        return false;
    }
    if (numEvents == 0)
        return false;

    header.clefs[header.trackCount] = askClef(tnum + 1u);
    // A track without notes ends at pitch 0, start 0.
    NoteRecord last;
    for (unsigned k = 0; k < numEvents; ++k) {
        st_event_20 event = readEvent(fQuimbala);
        if (!isNote(event.stat))
            continue;
        last = {copyistPitch(event.data[0]), copyistStart(event.time), copyistDuration(event.dur)};
        writeNote(last);
    }
    last.duration = kEndOfTrack;
    writeNote(last);

    if (fCopyist.failed())
        writeFailed();
    if (fQuimbala.error())
        abandon("File error", "", Partial::Keep);
    return true;
}

void readTrackEvents()
{
    if (header.trackCount >= kMaxTracks)
        readPastRecord(fQuimbala);
    else if (convertTrack())
        ++header.trackCount;
}

void readVarsA()
{
    suckUpLength(fQuimbala);
    header.keySig = keysig::copyistKeyWord(readVars(fQuimbala).KeySig);
}

void skipQuietly()
{
    readPastRecord(fQuimbala);
}

// Record readers by record ID; IDs without a reader (9 among them) are unknown.
constexpr RecordReader kReaders[9] = {
    nullptr,     readTrackStats, readTrackEvents, readVarsA,  skipQuietly,
    skipQuietly, skipQuietly,    skipQuietly,     skipQuietly,
};

}  // namespace

void err_exit(const std::string& message, const std::string& argument)
{
    common::err().print("%s...%s\a\n", message, argument);
    common::quit(1);
}

void openFiles()
{
    if (!fQuimbala.open(wrkfname))
        err_exit("Cannot open Quimbala file", wrkfname);
    // Creating the stream file truncates it, so a target that is the source is refused first.
    if (common::sameFile(wrkfname, strfname) || !fCopyist.open(strfname)) {
        fQuimbala.close();
        err_exit("Cannot open Copyist file", strfname);
    }
}

void checkWorkHeader()
{
    if (readQuimbalaHeader(fQuimbala) == 0)
        abandon("Not a Quimbala 2.0 file", "", Partial::Keep);
}

void writeStreamHeader()
{
    HeaderBytes bytes = packHeader(header);
    fCopyist.write(bytes.data(), bytes.size());
    // Sent at once, so that a target that takes no bytes is known before any question.
    if (!fCopyist.flush())
        writeFailed();
}

void convertRecords()
{
    readRecords(fQuimbala, {kReaders, truncatedFile});
}

void finishStream()
{
    HeaderBytes bytes = packHeader(header);
    fCopyist.patch(0, bytes.data(), bytes.size());
    if (!fCopyist.close())
        writeFailed();
    fQuimbala.close();
    if (header.trackCount == 0)
        out().put(kNoTracksWarning);
    out().put("Done.\n");
}

}  // namespace wrkcopyist
