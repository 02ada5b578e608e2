// The second pass: each track becomes a track chunk, its events gathered
// from the records it is made of. The events are taken in time order (stable); a note is a Note On and, `dur`
// ticks later, a Note Off. At one tick the Note Offs of notes that began
// earlier come first, in the order of their Note Ons, then the events stored
// at that tick, a zero-length note's Note Off right after its Note On.
#include <algorithm>

#include "workfile/loop.hpp"
#include "wrkmidi/song.hpp"

namespace wrkmidi {

using namespace workfile;

namespace {

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOffVelocity = 64;
constexpr std::uint8_t kLargestData = 127;

// The event with its data bytes as a MIDI file holds them, above 127 as 127;
// one loss counted.
st_event_20 clamped(Losses& losses, st_event_20 e)
{
    losses.add(Loss::DataByteClamped);
    e.data[0] = std::min(e.data[0], kLargestData);
    e.data[1] = std::min(e.data[1], kLargestData);
    return e;
}

std::uint8_t noteOff(const st_event_20& note)
{
    return static_cast<std::uint8_t>(kNoteOff | (note.stat & kChannelMask));
}

// Writes one track's events, given in time order, and their Note Offs: a
// local variable for the whole loop over them, whose track writer keeps the
// body's state in registers.
class EventWriter {
public:
    explicit EventWriter(Song& song) : song_(song), track_(song.track), offs_(song.pending) {}

    // The Note Offs due by the event's time, then the event. It is decoded
    // whole only after them, so that its fields do not take registers
    // while they are written.
    void write(const StoredEvent& stored, std::uint32_t time, std::uint32_t rank)
    {
        if (offs_.dueBy(time))
            offsUpTo(time);
        event(eventAt(stored.data()), rank);
    }
    // The Note Offs still to come, and the body handed back to the track.
    void done()
    {
        offsUpTo(UINT32_MAX);
        track_.done();
    }

private:
    void offsUpTo(std::uint32_t tick)
    {
        offs_.takeDueBy(
            tick, [this](const PendingOff& off) { track_.channel(off.tick(), off.status, off.key, kNoteOffVelocity); });
    }

    // The event as a MIDI file holds it, where the data bytes it writes,
    // or-ed into `written`, are rarely above 127.
    st_event_20 held(const st_event_20& e, std::uint8_t written)
    {
        if (written <= kLargestData) [[likely]]
            return e;
        return clamped(song_.losses, e);
    }

    void note(const st_event_20& e, std::uint32_t rank)
    {
        track_.channel(e.time, e.stat, e.data[0], e.data[1]);
        if (e.dur == 0)
            return track_.channel(e.time, noteOff(e), e.data[0], kNoteOffVelocity);
        offs_.push(pendingOff(e.time + e.dur, rank, noteOff(e), e.data[0]));
    }

    // How an event of each kind reaches the track; there are none below
    // kNoteKind.
    void event(const st_event_20& e, std::uint32_t rank)
    {
        switch (e.stat & kKindMask) {
        case kNoteKind:
            if (e.data[1] == 0)
                return song_.losses.add(Loss::NoteOfVelocity0);
            return note(held(e, e.data[0] | e.data[1]), rank);
        case kKeyPressureKind:
        case kControllerKind:
        case kPitchWheelKind: {
            st_event_20 h = held(e, e.data[0] | e.data[1]);
            return track_.channel(h.time, h.stat, h.data[0], h.data[1]);
        }
        case kProgramKind:
        case kChannelPressureKind: {
            st_event_20 h = held(e, e.data[0]);
            return track_.channel(h.time, h.stat, h.data[0]);
        }
        case kSystemKind:
            return song_.losses.add(Loss::SystemEvent);
        default:
            return song_.losses.add(Loss::NoKindOfEvent);
        }
    }

    Song& song_;
    smf::TrackBody::Writer track_;
    OffQueue::Run offs_;
};

void writeNames(Song& song, std::uint16_t tnum)
{
    const std::string& name1 = song.survey.name1Of(tnum);
    const std::string& name2 = song.survey.name2Of(tnum);
    if (!name1.empty())
        song.track.meta(0, smf::kTrackName, name1);
    if (!name2.empty())
        song.track.meta(0, smf::kText, name2);
}

// The events of a record as they are stored, after those of the track's records before.
void gatherEvents(Song& song, RecordBody& body, unsigned count)
{
    body.read(song.events.added(count), std::size_t{count} * kEventSize);
}

std::uint32_t timeOf(const StoredEvent& stored)
{
    return eventAt(stored.data()).time;
}

// The track's events in time order; the stored order stands among equal times.
void sortEvents(Song& song)
{
    std::span<StoredEvent> events = song.events.held();
    std::stable_sort(events.begin(), events.end(),
                     [](const StoredEvent& a, const StoredEvent& b) { return timeOf(a) < timeOf(b); });
}

// The track chunk of the events in the order they stand; false, the chunk
// left unfinished, at the first event earlier than the one before.
bool writeInOrder(Song& song, std::uint16_t tnum)
{
    song.track.clear();
    writeNames(song, tnum);
    EventWriter writer(song);
    std::span<const StoredEvent> events = song.events.held();
    std::uint32_t previous = 0;
    for (const StoredEvent& stored : events) {
        std::uint32_t time = timeOf(stored);
        if (time < previous)
            return false;
        previous = time;
        // A note's rank is its index among the events.
        writer.write(stored, time, static_cast<std::uint32_t>(&stored - events.data()));
    }
    writer.done();
    song.track.endOfTrack(song.track.lastTick());
    return true;
}

void writeTrack(Song& song, RecordBody& body)
{
    TrackCursor::Step step;
    if (!song.cursor.next(step))
        return;
    if (step.row + 1 >= kMaxTrackChunks) {
        if (step.first)
            song.losses.add(Loss::TrackBeyondHeader);
        return;
    }
    TrackEventsHead head = readTrackEventsHead(body);
    if (step.first)
        song.events.clear();
    gatherEvents(song, body, head.numEvents);
    if (!step.last)
        return;

    // Most tracks are stored in time order, and are written as they stand
    // without a pass of their own to find that out. The others are found on
    // the way, then sorted and written again, their losses counted once.
    Losses before = song.losses;
    if (!writeInOrder(song, head.tnum)) {
        song.losses = before;
        sortEvents(song);
        writeInOrder(song, head.tnum);
    }
    writeTrackChunk(song, song.track);
}

// Every record but the track events records has been read in the first pass,
// unknown ones told there: here they are all passed over in silence.
constexpr auto kReaders = [] {
    std::array<RecordReader<Song>, kEndRecord> readers{};
    readers.fill(passOver<Song>);
    readers[kTrackEvents] = writeTrack;
    return readers;
}();

}  // namespace

void writeTrackChunk(Song& song, const smf::TrackBody& body)
{
    smf::Bytes head;
    smf::putChunkHead(head, smf::kTrackId, static_cast<std::uint32_t>(body.bytes().size()));
    song.fMidi.write(head.data(), head.size());
    song.fMidi.write(body.bytes().data(), body.bytes().size());
    if (song.fMidi.failed())
        common::targetWriteFailed(song.conversion);
}

void writeTracks(Song& song)
{
    if (readRecordsAgain(song.conversion.source, song, {kReaders}) == RecordsEnd::Truncated)
        common::sourceEndedEarly(song.conversion, kTruncatedFile);
}

}  // namespace wrkmidi
