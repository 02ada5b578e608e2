// How a MIDI file that cannot be read is told: what is wrong, then where,
// as the byte offset in the file.
#include <string>

#include "midiwrk/song.hpp"

namespace midiwrk {

namespace {

using smf::MidiError;

// One row of the table: failReading joins what, the place and after into the message for its kind.
struct FailureLine {
    MidiError kind;
    const char* what;
    bool atFileEnd;     // where: the end of the file rather than the item being read
    const char* after;  // what follows the place
};

// Each kind has one row, so the order of rows is free. A kind without a row is still told, in the
// reader's own words, by the last call of failReading.
constexpr FailureLine kFailureLines[] = {
    {MidiError::EndBeforeChunk, "MIDI file cut short: a track chunk the header announces is missing", false, ""},
    {MidiError::WrongChunk, "Not a track chunk: expecting MTrk", false, ""},
    {MidiError::EndInChunk, "MIDI file cut short: the file ends inside a chunk", true, ""},
    {MidiError::ChunkPastEnd, "MIDI file cut short: the chunk", false, " runs past the end of the file"},
    {MidiError::NoRunningStatus, "Running status with no status before it", false, ""},
    {MidiError::UnexpectedByte, "No event begins with byte", false, ""},
    {MidiError::SysexNotContinued, "Sysex message without its continuation", false, ""},
    {MidiError::NoTracks, "No tracks announced in the MIDI file header", false, ""},
    {MidiError::OutOfMemory, "Out of memory reading the MIDI file", true, ""},
};

constexpr const char* kNotMidi = "Not a MIDI file: expecting MThd";
// The chunk tag and length take 8 bytes, the format and track count 2 each, so the division starts
// at byte 12.
constexpr std::uint64_t kDivisionAt = 12;

std::string atByte(std::uint64_t offset)
{
    return "at byte " + std::to_string(offset);
}

// The leading blank lets the result be appended straight to the text: 0xF4 gives " 0xf4".
std::string hexByte(smf::Byte b)
{
    static constexpr char kHex[] = "0123456789abcdef";
    return {' ', '0', 'x', kHex[b >> 4], kHex[b & 0x0F]};
}

}  // namespace

void failReading(Song& song, const smf::MidiFailure& failure)
{
    // Before a header was seen, these two kinds mean that the file does not begin as MIDI; their
    // rows in the table would wrongly speak of a track chunk.
    bool noHeader =
        !song.survey.headerSeen && (failure.kind == MidiError::EndBeforeChunk || failure.kind == MidiError::WrongChunk);
    if (noHeader)
        common::failConversion(song.conversion, kNotMidi, atByte(failure.at));
    for (const FailureLine& line : kFailureLines) {
        if (line.kind != failure.kind)
            continue;
        std::string what = line.what;
        if (failure.kind == MidiError::UnexpectedByte)
            what += hexByte(failure.byte);
        // failConversion does not return, so the loop ends at the first match. ChunkPastEnd at 22
        // reads "the chunk at byte 22 runs past the end of the file".
        common::failConversion(song.conversion, what,
                               atByte(line.atFileEnd ? failure.offset : failure.at) + line.after);
    }
    common::failConversion(song.conversion, failure.message, atByte(failure.offset));
}

void failDivision(Song& song)
{
    // The division is signed, so an SMPTE one shows as negative: 0xE700 is told as -6400.
    common::failConversion(song.conversion,
                           "No time in the MIDI file's division " + std::to_string(song.survey.division),
                           atByte(kDivisionAt));
}

// Takes the result of a writer call directly, so that callers need no check of their own; with ok
// true it does nothing.
void written(Song& song, bool ok)
{
    if (!ok)
        common::targetWriteFailed(song.conversion);
}

}  // namespace midiwrk
