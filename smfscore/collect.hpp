// Event collection: the client of the MIDI file reader. Items without a score
// statement become comment lines at once; the others are recorded in the
// current track's event list, which the score writer turns into a voice block
// at the end of the track.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/binfile.hpp"
#include "smf/read.hpp"
#include "smfscore/events.hpp"
#include "smfscore/settings.hpp"
#include "smfscore/writer.hpp"

namespace smfscore {

using smf::Byte;
using smf::MidiHooks;
using smf::MidiReading;

// The state of one translation: the input file, the reading, the track being
// collected and the writer of its voice block, which holds the settings.
class Collection final : public MidiHooks {
public:
    explicit Collection(const Settings& settings) : writer(settings) {}

    common::InFile input;
    MidiReading reading;
    EventList eventList;
    // Set by each tempo event, copied into its record.
    std::uint32_t currentTempo = 0;
    ScoreWriter writer;

    int Mf_getc() override { return input.get(); }
    // What the input holds read ahead, taken whole.
    std::span<const Byte> Mf_getBlock() override
    {
        std::string_view block = input.buffered();
        input.skip(block.size());
        return {reinterpret_cast<const Byte*>(block.data()), block.size()};
    }
    void Mf_onHeader(std::int16_t format, std::int16_t tracks, std::int16_t division) override;
    void Mf_onTrackEnd() override;
    void Mf_onNoteOff(std::int16_t channel, std::int16_t first, std::int16_t second) override;
    void Mf_onNoteOn(std::int16_t channel, std::int16_t first, std::int16_t second) override;
    void Mf_onKeyPressure(std::int16_t channel, std::int16_t first, std::int16_t second) override;
    void Mf_onController(std::int16_t channel, std::int16_t first, std::int16_t second) override;
    void Mf_onProgram(std::int16_t channel, std::int16_t data) override;
    void Mf_onChannelPressure(std::int16_t channel, std::int16_t data) override;
    void Mf_onPitchBend(std::int16_t channel, std::int16_t first, std::int16_t second) override;
    void Mf_onSysex(std::size_t length, const Byte* data) override;
    void Mf_onArbitrary(std::size_t length, const Byte* data) override;
    void Mf_onSequenceNumber(std::uint16_t number) override;
    void Mf_onText(std::int16_t type, std::size_t length, const Byte* data) override;
    void Mf_onEndOfTrack() override;
    void Mf_onTempo(std::uint32_t microsecondsPerQuarter) override;
    void Mf_onSmpte(std::int16_t hour, std::int16_t minute, std::int16_t second, std::int16_t frame,
                    std::int16_t fraction) override;
    void Mf_onTimeSignature(std::int16_t numerator, std::int16_t denominatorPower, std::int16_t clocksPerClick,
                            std::int16_t thirtySecondsPer24Clocks) override;
    void Mf_onKeySignature(std::int16_t sharpsOrFlats, std::int16_t minor) override;
    void Mf_onSequencerSpecific(std::size_t length, const Byte* data) override;
    void Mf_onMetaMisc(std::int16_t type, std::size_t length, const Byte* data) override;
};

// Appends one event at the current time of the reading.
void linkList(Collection& c, std::int16_t midiop, std::int16_t first, std::int16_t second, std::int16_t third);
void freeEventList(EventList& list);

// A time signature's denominator from its power of two, kept in 16 bits.
std::int16_t denominatorOfPower(int power);

}  // namespace smfscore
