// The tracks: each MIDI track is held whole, its Note Offs matched to its
// Note Ons (each ends the earliest unended note of its channel and key),
// then written as one work-file track, or in format 0 as one per channel in
// channel order: its track stats record, then its events in records of at
// most 65,535 events. A track without channel events gives none.
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "midiwrk/song.hpp"
#include "smf/format.hpp"

namespace midiwrk {

using namespace workfile;

namespace {

constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kKeyPressure = 0xA0;
constexpr std::uint8_t kController = 0xB0;
constexpr std::uint8_t kProgram = 0xC0;
constexpr std::uint8_t kChannelPressure = 0xD0;
constexpr std::uint8_t kPitchBend = 0xE0;
constexpr std::uint16_t kAllChannels = 0xFFFF;

std::size_t openIndex(std::int16_t channel, std::int16_t key)
{
    return static_cast<std::size_t>(channel) * 128 + (static_cast<std::size_t>(key) & 0x7F);
}

void clearTrack(HeldTrack& t)
{
    t.events.clear();
    if (t.haveNotes) {
        t.firstOpen.fill(kNoEvent);
        t.lastOpen.fill(kNoEvent);
    }
    t.haveNotes = false;
    t.channels = 0;
    t.haveName1 = t.haveName2 = t.ended = false;
    t.name1.clear();
    t.name2.clear();
    t.metaEvents = 0;
    t.endTick = 0;
}

// The name as the track stats record keeps it, cut to its longest.
std::string nameOf(Song& song, const std::string& name)
{
    if (name.size() <= kMaxNameLength)
        return name;
    song.trackLosses.add(Loss::NameCut);
    return name.substr(0, kMaxNameLength);
}

// A failed write of the work file ends the run; one of the spill is noticed
// after the reading, and the tracks are made again.
void trackWritten(Song& song, bool ok)
{
    if (!song.spilling)
        written(song, ok);
}

void flushRecord(Song& song, std::uint16_t tnum)
{
    trackWritten(song, song.trackWriter().writeTrackEvents(tnum, song.record));
    song.record.clear();
    ++song.eventRecords;
}

// The event at its work-file time; a note gets its converted length.
void addEvent(Song& song, std::uint16_t tnum, const HeldEvent& e)
{
    if (e.start > kTimeMask)
        return song.trackLosses.add(Loss::EventBeyondReach);
    std::uint32_t length = 0;
    if ((e.stat & 0xF0) == kNoteOn) {
        length = std::max(e.end, e.start) - e.start;
        if (length > kMaxDuration) {
            song.trackLosses.add(Loss::NoteCut);
            length = kMaxDuration;
        }
    }
    song.record.push_back({e.start, e.stat, {e.data[0], e.data[1]}, static_cast<std::uint16_t>(length)});
    if (song.record.size() == kMaxEventsPerRecord)
        flushRecord(song, tnum);
}

// One work-file track of the held events on the channels of `mask`; false
// when the work file holds no more tracks.
bool writeTrack(Song& song, std::uint16_t mask, const std::string& name1, const std::string& name2)
{
    if (song.tracksWritten == kMaxTracks) {
        song.trackLosses.add(Loss::TrackBeyondLimit);
        return false;
    }
    std::uint16_t tnum = static_cast<std::uint16_t>(song.tracksWritten++);
    TrackStats stats;
    stats.tnum = tnum;
    stats.name1 = name1;
    stats.name2 = name2;
    stats.flags = kTrackSelected;
    trackWritten(song, song.trackWriter().writeTrackStats(stats));

    std::uint32_t recordsBefore = song.eventRecords;
    song.record.clear();
    for (const HeldEvent& e : song.track.events)
        if (((mask >> (e.stat & 0x0F)) & 1) != 0)
            addEvent(song, tnum, e);
    // A track has at least one events record, if an empty one.
    if (!song.record.empty() || song.eventRecords == recordsBefore)
        flushRecord(song, tnum);
    return true;
}

// The notes still unended last to the track's end.
void endOpenNotes(Song& song)
{
    HeldTrack& t = song.track;
    if (!t.haveNotes)
        return;
    for (std::uint32_t first : t.firstOpen) {
        for (std::uint32_t k = first; k != kNoEvent; k = t.events[k].nextOpen) {
            t.events[k].end = t.endTick;
            song.trackLosses.add(Loss::NoteWithoutEnd);
        }
    }
}

void writeHeldTrack(Song& song)
{
    HeldTrack& t = song.track;
    if (t.channels == 0)
        return song.trackLosses.add(Loss::MetaLeftOut, t.metaEvents);
    endOpenNotes(song);
    std::string name1 = nameOf(song, t.name1);
    std::string name2 = nameOf(song, t.name2);
    bool any = false;
    if (!song.survey.formatZero) {
        any = writeTrack(song, kAllChannels, name1, name2);
    } else {
        for (unsigned channel = 0; channel < 16; ++channel)
            if (((t.channels >> channel) & 1) != 0)
                any |= writeTrack(song, static_cast<std::uint16_t>(1u << channel), name1, name2);
    }
    std::uint32_t named = any ? static_cast<std::uint32_t>(t.haveName1) + t.haveName2 : 0;
    song.trackLosses.add(Loss::MetaLeftOut, t.metaEvents - named);
}

class TrackReader : public Surveyor {
public:
    using Surveyor::Surveyor;

private:
    HeldTrack& t() { return song.track; }

    // The time of the event in work-file ticks; the events of one MIDI tick,
    // which often come in runs, share one conversion.
    HeldTicks workNow()
    {
        std::uint64_t tick = now();
        if (tick != lastTick_) {
            lastTick_ = tick;
            lastTicks_ = heldTicks(song.scale, tick);
        }
        return lastTicks_;
    }

    HeldTicks channelTick(std::int16_t channel)
    {
        t().channels = static_cast<std::uint16_t>(t().channels | 1u << channel);
        return workNow();
    }

    void add(std::uint8_t kind, std::int16_t channel, std::int16_t first, std::int16_t second)
    {
        HeldTicks tick = channelTick(channel);
        t().events.push_back({tick,
                              tick,
                              kNoEvent,
                              static_cast<std::uint8_t>(kind | channel),
                              {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)}});
    }

    void Mf_onTrackStart() override
    {
        Surveyor::Mf_onTrackStart();
        clearTrack(t());
    }

    void Mf_onTrackEnd() override
    {
        if (!t().ended)
            t().endTick = workNow();
        writeHeldTrack(song);
    }

    void Mf_onNoteOn(std::int16_t channel, std::int16_t key, std::int16_t velocity) override
    {
        if (velocity == 0)
            return Mf_onNoteOff(channel, key, velocity);
        add(kNoteOn, channel, key, velocity);
        t().haveNotes = true;
        std::uint32_t index = static_cast<std::uint32_t>(t().events.size() - 1);
        std::size_t slot = openIndex(channel, key);
        if (t().lastOpen[slot] == kNoEvent)
            t().firstOpen[slot] = index;
        else
            t().events[t().lastOpen[slot]].nextOpen = index;
        t().lastOpen[slot] = index;
    }

    void Mf_onNoteOff(std::int16_t channel, std::int16_t key, std::int16_t) override
    {
        HeldTicks tick = channelTick(channel);
        std::size_t slot = openIndex(channel, key);
        std::uint32_t first = t().firstOpen[slot];
        if (first == kNoEvent)
            return song.trackLosses.add(Loss::OffWithoutNote);
        HeldEvent& note = t().events[first];
        note.end = tick;
        t().firstOpen[slot] = note.nextOpen;
        if (note.nextOpen == kNoEvent)
            t().lastOpen[slot] = kNoEvent;
        note.nextOpen = kNoEvent;
    }

    void Mf_onKeyPressure(std::int16_t c, std::int16_t a, std::int16_t b) override { add(kKeyPressure, c, a, b); }
    void Mf_onController(std::int16_t c, std::int16_t a, std::int16_t b) override { add(kController, c, a, b); }
    void Mf_onProgram(std::int16_t c, std::int16_t a) override { add(kProgram, c, a, 0); }
    void Mf_onChannelPressure(std::int16_t c, std::int16_t a) override { add(kChannelPressure, c, a, 0); }
    void Mf_onPitchBend(std::int16_t c, std::int16_t a, std::int16_t b) override { add(kPitchBend, c, a, b); }

    void Mf_onEndOfTrack() override
    {
        t().endTick = workNow();
        t().ended = true;
    }

    // The first Track Name is the first name, the first Text at tick 0 the second.
    void Mf_onText(std::int16_t type, std::size_t length, const smf::Byte* data) override
    {
        std::uint64_t tick = now();
        ++t().metaEvents;
        std::string text(reinterpret_cast<const char*>(data), length);
        if (type == smf::kTrackName && !t().haveName1) {
            t().haveName1 = true;
            t().name1 = std::move(text);
        } else if (type == smf::kText && tick == 0 && !t().haveName2) {
            t().haveName2 = true;
            t().name2 = std::move(text);
        }
    }

    void Mf_onSequenceNumber(std::uint16_t) override { ++t().metaEvents; }
    void Mf_onSmpte(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t) override { ++t().metaEvents; }
    void Mf_onSequencerSpecific(std::size_t, const smf::Byte*) override { ++t().metaEvents; }
    void Mf_onMetaMisc(std::int16_t, std::size_t, const smf::Byte*) override { ++t().metaEvents; }

    // The last MIDI tick converted and its work-file ticks; tick 0 is 0 at every scale.
    std::uint64_t lastTick_ = 0;
    HeldTicks lastTicks_ = 0;
};

void readTracks(Song& song, bool surveying)
{
    song.record.reserve(kMaxEventsPerRecord);
    TrackReader reader(song, surveying);
    readMidi(song, reader);
}

// A quarter of the work file's buffer: more only adds to the peak memory.
constexpr std::size_t kCopyBlock = common::OutFile::kBufferSize / 4;

// The tracks' records from the spill, through the work file's buffer as if
// written there; false when the spill could not be written, before anything
// is copied. A spill that cannot be read back fails as the work file would.
bool copySpill(Song& song)
{
    Spill& spill = song.spill;
    if (!spill.file.flush() || ::lseek(spill.fd, 0, SEEK_SET) != 0)
        return false;
    unsigned char block[kCopyBlock];
    for (;;) {
        ssize_t n = ::read(spill.fd, block, sizeof block);
        if (n == 0)
            return true;
        if (n > 0)
            song.fWrk.write(block, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            common::targetWriteFailed(song.conversion);
    }
}

// A second reading from the start of the MIDI file, into the work file.
void readTracksAgain(Song& song)
{
    song.spilling = false;
    song.tracksWritten = 0;
    song.eventRecords = 0;
    song.trackLosses = {};
    if (!song.conversion.source.rewind())
        common::failConversion(song.conversion, song.conversion.form.cannotOpenSource, song.conversion.names.source);
    readTracks(song, false);
}

}  // namespace

Spill::~Spill()
{
    if (fd >= 0) {
        file.close();
        ::close(fd);
    }
}

bool Spill::open()
{
    fd = common::openUnnamedTemporary();
    if (fd < 0)
        return false;
    file.attach(fd);
    return true;
}

void readSongAndTracks(Song& song)
{
    readTracks(song, true);
}

void writeTracks(Song& song)
{
    if (!song.spilling || !copySpill(song))
        readTracksAgain(song);
    written(song, song.writer.writeEndRecord());
}

}  // namespace midiwrk
