// Standard MIDI Files written byte by byte for the tests, independently of the
// reader: big-endian and variable-length numbers, chunks, and track bodies of
// events with their delta times, where a message may rely on running status.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

std::string be16(unsigned v);
std::string be32(std::uint32_t v);
// Seven bits a byte, high groups first, the top bit set on all but the last.
std::string vlq(std::uint32_t v);
// Bytes given as numbers, for binary literals that hold zeros.
std::string bytes(std::initializer_list<unsigned> values);

// A chunk: identifier, 32-bit length (the body's size unless given) and body.
std::string chunk(const std::string& id, const std::string& body);
std::string chunkWithLength(const std::string& id, std::uint32_t length, const std::string& body);

// The header chunk: format, track count and division.
std::string midiHeader(unsigned format, unsigned tracks, unsigned division);

class Track {
public:
    // A delta time, then the message bytes as they stand: a data byte first
    // makes it a running-status event.
    Track& event(std::uint32_t delta, std::initializer_list<unsigned> message);
    Track& noteOn(std::uint32_t delta, unsigned channel, unsigned key, unsigned velocity);
    Track& noteOff(std::uint32_t delta, unsigned channel, unsigned key, unsigned velocity = 0);
    // FF, type, length, data.
    Track& meta(std::uint32_t delta, unsigned type, const std::string& data);
    Track& tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter);
    Track& endOfTrack(std::uint32_t delta = 0);
    // F0 or F7, length, data.
    Track& sysex(std::uint32_t delta, unsigned status, const std::string& data);
    Track& raw(const std::string& bytes);

    const std::string& body() const { return body_; }
    // The body as an "MTrk" chunk.
    std::string chunk() const;

private:
    std::string body_;
};

// A header announcing the given tracks, then their chunks.
std::string midiFile(unsigned format, unsigned division, const std::vector<Track>& tracks);

}  // namespace testsupport
