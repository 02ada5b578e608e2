// The MIDI writer's primitives against the test builder's own encoding.
#include <gtest/gtest.h>

#include <algorithm>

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

// A writer that holds the body's state for a loop writes the events with
// their deltas, from an empty buffer through its growth, and the body goes on
// from the tick and the end where the writer left it.
TEST(MidiOut, AWriterWritesTheBodysEventsThroughItsGrowth)
{
    smf::TrackBody body;
    Track expected;
    body.channel(5, 0xC0, 1);
    expected.event(5, {0xC0, 1});
    std::uint32_t last = 5;
    {
        smf::TrackBody::Writer w(body);
        for (std::uint32_t k = 0; k < 5000; ++k) {
            // Steps of one and of two bytes, some back in time (taken as no step).
            std::uint32_t tick = k * 37 % 300 + k;
            auto d = static_cast<std::uint8_t>(k % 128);
            w.channel(tick, static_cast<std::uint8_t>(0x90 | k % 16), d, 127 - d);
            expected.event(tick > last ? tick - last : 0, {0x90 | k % 16, d, 127u - d});
            last = std::max(last, tick);
            w.channel(last + 200, 0xD0, d);
            expected.event(200, {0xD0, d});
            last += 200;
        }
        w.done();
    }
    body.meta(last + 1, smf::kText, "after");
    expected.meta(1, smf::kText, "after");
    EXPECT_EQ(text(body.bytes()), expected.body());
    EXPECT_EQ(body.lastTick(), last + 1);
}

}  // namespace
