// Work files written byte by byte for the tests, independently of the
// program's own writer: the header, framed records, and each record type's body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Event {
    std::uint32_t time;
    std::uint8_t stat;
    std::uint8_t d0;
    std::uint8_t d1;
    std::uint16_t dur;
};

// Little-endian body bytes.
class Bytes {
public:
    Bytes& u8(unsigned v);
    Bytes& u16(unsigned v);
    Bytes& u32(std::uint32_t v);
    Bytes& text(const std::string& s);  // characters only
    Bytes& lstring(const std::string& s);
    Bytes& zeros(std::size_t n);
    const std::string& str() const { return bytes_; }

private:
    std::string bytes_;
};

class WorkBuilder {
public:
    // Starts with the header; the version word is 0x0200 unless given.
    explicit WorkBuilder(unsigned version = 0x0200);

    // A record with its ID, its length (the body's size unless given) and its body.
    WorkBuilder& record(unsigned id, const std::string& body);
    WorkBuilder& recordWithLength(unsigned id, std::uint32_t length, const std::string& body);
    WorkBuilder& trackStats(unsigned tnum, const std::string& name1, const std::string& name2, unsigned chan,
                            unsigned keyt, unsigned velt, unsigned port, unsigned flags);
    WorkBuilder& trackEvents(unsigned tnum, const std::vector<Event>& events);
    // A vars record of 89 bytes, given as the raw body.
    WorkBuilder& vars(const std::string& body89);
    WorkBuilder& tempoMap(const std::vector<std::pair<std::uint32_t, unsigned>>& tickBpm);
    // Entries of measure, beats, den code, and the padding byte's value.
    struct Meter {
        unsigned meas, bpm, den, pad = 0;
    };
    WorkBuilder& meterMap(const std::vector<Meter>& entries);
    WorkBuilder& sysex(unsigned slot, unsigned autosend, const std::string& name, const std::string& data);
    WorkBuilder& end();
    WorkBuilder& raw(const std::string& bytes);

    const std::string& str() const { return bytes_; }

private:
    std::string bytes_;
};

// The vars body with the defaults of an ASCII file's [VARS] section.
std::string defaultVarsBody();

}  // namespace testsupport
