// The MIDI writer's primitives against the test builder's own encoding.
#include <gtest/gtest.h>

#include "fixtures/midi.hpp"
#include "smf/write.hpp"

using namespace fixtures;

namespace {

std::string text(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

TEST(MidiOut, VariableLengthQuantitiesAtTheEdgesOfTheirGroups)
{
    for (std::uint32_t v : {0u, 0x7Fu, 0x80u, 0x3FFFu, 0x4000u, 0x1FFFFFu, 0x200000u, 0x0FFFFFFFu}) {
        smf::Bytes out;
        smf::putVarLen(out, v);
        EXPECT_EQ(text(out), vlq(v)) << v;
    }
    // Four groups are all there is: a larger value is written as the largest.
    smf::Bytes out;
    smf::putVarLen(out, 0x10000000u);
    EXPECT_EQ(text(out), vlq(0x0FFFFFFF));
}

TEST(MidiOut, ChunksAndWords)
{
    smf::Bytes out;
    smf::putHeaderChunk(out, 1, 0x1234, 480);
    EXPECT_EQ(text(out), midiHeader(1, 0x1234, 480));
    out.clear();
    smf::putChunkHead(out, "MTrk", 0x01020304);
    EXPECT_EQ(text(out), "MTrk" + be32(0x01020304));
}

TEST(MidiOut, TrackEventsCarryTheirDeltas)
{
    smf::TrackBody body;
    body.channel(0, 0x90, 60, 100);
    body.channel(200, 0x80, 60, 64);
    body.channel(100, 0xC3, 5);  // an earlier tick is taken as the last one
    body.tempo(300, 0x1000000);  // more than three bytes hold: the largest tempo
    body.sysex(300, 0xF0, std::string("\x7E\xF7", 2));
    body.meta(300, smf::kTrackName, std::string(200, 'n'));
    body.endOfTrack(0x0FFFFFFF + 300u);
    Track expected;
    expected.event(0, {0x90, 60, 100})
        .event(200, {0x80, 60, 64})
        .event(0, {0xC3, 5})
        .tempo(100, 0xFFFFFF)
        .sysex(0, 0xF0, std::string("\x7E\xF7", 2))
        .meta(0, 0x03, std::string(200, 'n'))
        .endOfTrack(0x0FFFFFFF);
    EXPECT_EQ(text(body.bytes()), expected.body());
    EXPECT_EQ(body.lastTick(), 0x0FFFFFFF + 300u);
}

}  // namespace
