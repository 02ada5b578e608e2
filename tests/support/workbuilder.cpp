/*
 * Builds the bytes of a work file in memory through chained calls that append to one string and
 * return the object itself. Bytes encodes numbers low byte first and lays out a single body;
 * WorkBuilder then puts an ID byte and a 32-bit length in front of it. Records land in the order
 * of the calls and nothing is checked, so a test can write damaged files as well. The end byte
 * comes from a call of its own.
 */
#include "support/workbuilder.hpp"

namespace testsupport {

Bytes& Bytes::u8(unsigned v)
{
    bytes_.push_back(static_cast<char>(v & 0xFF));
    return *this;
}

Bytes& Bytes::u16(unsigned v)
{
    // u8 masks each part, so bits above the sixteenth are dropped; 0x0200 goes out as 00 02.
    return u8(v).u8(v >> 8);
}

Bytes& Bytes::u32(std::uint32_t v)
{
    return u16(v & 0xFFFF).u16(v >> 16);
}

Bytes& Bytes::text(const std::string& s)
{
    bytes_ += s;
    return *this;
}

Bytes& Bytes::lstring(const std::string& s)
{
    // The length byte keeps the low eight bits while the text goes out whole: 256 characters give
    // a length of 0 followed by 256 bytes.
    return u8(static_cast<unsigned>(s.size())).text(s);
}

Bytes& Bytes::zeros(std::size_t n)
{
    bytes_.append(n, '\0');
    return *this;
}

WorkBuilder::WorkBuilder(unsigned version)
{
    bytes_ = Bytes().text("QUIMBALA").u8(0x1A).u16(version).str();
}

WorkBuilder& WorkBuilder::record(unsigned id, const std::string& body)
{
    return recordWithLength(id, static_cast<std::uint32_t>(body.size()), body);
}

WorkBuilder& WorkBuilder::recordWithLength(unsigned id, std::uint32_t length, const std::string& body)
{
    bytes_ += Bytes().u8(id).u32(length).text(body).str();
    return *this;
}

WorkBuilder& WorkBuilder::trackStats(unsigned tnum, const std::string& name1, const std::string& name2,
                                     unsigned chan, unsigned keyt, unsigned velt, unsigned port, unsigned flags)
{
    return record(1, Bytes().u16(tnum).lstring(name1).lstring(name2).u8(chan).u8(keyt).u8(velt).u8(port).u8(flags).str());
}

WorkBuilder& WorkBuilder::trackEvents(unsigned tnum, const std::vector<Event>& events)
{
    Bytes body;
    body.u16(tnum).u16(static_cast<unsigned>(events.size()));
    // Time and status share one word, the status in its top byte: time 480 with status 0x90
    // becomes E0 01 00 90.
    for (const Event& e : events)
        body.u32((e.time & 0xFFFFFF) | static_cast<std::uint32_t>(e.stat) << 24).u8(e.d0).u8(e.d1).u16(e.dur);
    return record(2, body.str());
}

WorkBuilder& WorkBuilder::vars(const std::string& body89)
{
    return record(3, body89);
}

WorkBuilder& WorkBuilder::tempoMap(const std::vector<std::pair<std::uint32_t, unsigned>>& tickBpm)
{
    Bytes body;
    body.u16(static_cast<unsigned>(tickBpm.size()));
    // An entry takes 18 bytes: 4 + 4 + 2 + 8.
    for (auto [tick, bpm] : tickBpm)
        body.u32(tick).u32(0).u16(bpm).zeros(8);
    return record(4, body.str());
}

WorkBuilder& WorkBuilder::meterMap(const std::vector<Meter>& entries)
{
    Bytes body;
    body.u16(static_cast<unsigned>(entries.size()));
    // An entry takes 12 bytes: 4 + 2 + 1 + 1 + 1 + 1 + 2.
    for (const Meter& m : entries)
        body.u32(0).u16(m.meas).u8(m.bpm).u8(m.den).u8(0).u8(m.pad).u16(0);
    return record(5, body.str());
}

WorkBuilder& WorkBuilder::sysex(unsigned slot, unsigned autosend, const std::string& name, const std::string& data)
{
    return record(6, Bytes().u8(slot).u16(static_cast<unsigned>(data.size())).u8(autosend).lstring(name).text(data).str());
}

WorkBuilder& WorkBuilder::end()
{
    // The end is a lone byte without a length, so it cannot go through record().
    bytes_.push_back(static_cast<char>(0xFF));
    return *this;
}

WorkBuilder& WorkBuilder::raw(const std::string& bytes)
{
    bytes_ += bytes;
    return *this;
}

std::string defaultVarsBody()
{
    std::string body(89, '\0');
    const std::pair<int, int> defaults[] = {{18, 1}, {19, 1}, {32, 1}, {34, 1}, {37, 1}, {58, 1}, {59, 32}, {60, 64}, {61, 96}};
    for (auto [offset, value] : defaults)
        body[offset] = static_cast<char>(value);
    return body;
}

}  // namespace testsupport
