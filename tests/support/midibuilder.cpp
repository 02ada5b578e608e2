/*
 * Builds the bytes of a Standard MIDI File as plain strings, from number encoders up to chunks and
 * whole files. A Track gathers its encoded events in one growing body and returns itself from each
 * adding call so that calls chain; the body is wrapped as a chunk when the file is put together.
 * An end of track is written only where the caller adds one.
 */
#include "support/midibuilder.hpp"

namespace testsupport {

std::string be16(unsigned v)
{
    return bytes({(v >> 8) & 0xFF, v & 0xFF});
}

std::string be32(std::uint32_t v)
{
    return be16(v >> 16) + be16(v & 0xFFFF);
}

std::string vlq(std::uint32_t v)
{
    // The last byte is made first and higher groups go in front: 200 (0xC8) gives 48, then 81
    // before it, so 81 48 in hex. Zero still gives one byte.
    std::string out(1, static_cast<char>(v & 0x7F));
    while (v >>= 7)
        out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return out;
}

std::string bytes(std::initializer_list<unsigned> values)
{
    std::string out;
    for (unsigned v : values)
        out.push_back(static_cast<char>(v & 0xFF));
    return out;
}

std::string chunk(const std::string& id, const std::string& body)
{
    return chunkWithLength(id, static_cast<std::uint32_t>(body.size()), body);
}

std::string chunkWithLength(const std::string& id, std::uint32_t length, const std::string& body)
{
    // The length is not compared with the body, so a chunk may announce more or fewer bytes than
    // it holds.
    return id + be32(length) + body;
}

std::string midiHeader(unsigned format, unsigned tracks, unsigned division)
{
    return chunk("MThd", be16(format) + be16(tracks) + be16(division));
}

Track& Track::event(std::uint32_t delta, std::initializer_list<unsigned> message)
{
    body_ += vlq(delta) + bytes(message);
    return *this;
}

Track& Track::noteOn(std::uint32_t delta, unsigned channel, unsigned key, unsigned velocity)
{
    return event(delta, {0x90 | channel, key, velocity});
}

Track& Track::noteOff(std::uint32_t delta, unsigned channel, unsigned key, unsigned velocity)
{
    return event(delta, {0x80 | channel, key, velocity});
}

Track& Track::meta(std::uint32_t delta, unsigned type, const std::string& data)
{
    body_ += vlq(delta) + bytes({0xFF, type}) + vlq(static_cast<std::uint32_t>(data.size())) + data;
    return *this;
}

Track& Track::tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter)
{
    // A tempo has three bytes, so the first of the four is dropped: 500000 is 00 07 A1 20 and
    // leaves 07 A1 20.
    return meta(delta, 0x51, be32(microsecondsPerQuarter).substr(1));
}

Track& Track::endOfTrack(std::uint32_t delta)
{
    return meta(delta, 0x2F, "");
}

Track& Track::sysex(std::uint32_t delta, unsigned status, const std::string& data)
{
    body_ += vlq(delta) + bytes({status}) + vlq(static_cast<std::uint32_t>(data.size())) + data;
    return *this;
}

Track& Track::raw(const std::string& bytes)
{
    body_ += bytes;
    return *this;
}

std::string Track::chunk() const
{
    return testsupport::chunk("MTrk", body_);
}

std::string midiFile(unsigned format, unsigned division, const std::vector<Track>& tracks)
{
    std::string out = midiHeader(format, static_cast<unsigned>(tracks.size()), division);
    for (const Track& t : tracks)
        out += t.chunk();
    return out;
}

}  // namespace testsupport
