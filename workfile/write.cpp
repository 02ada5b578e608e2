#include "workfile/write.hpp"

#include <cstring>

namespace workfile {

void writeByte(common::OutFile& stream, std::uint32_t value)
{
    stream.put(static_cast<std::uint8_t>(value));
}

void writeWord(common::OutFile& stream, std::uint32_t value)
{
    writeByte(stream, value);
    writeByte(stream, value >> 8);
}

void writeDword(common::OutFile& stream, std::uint32_t value)
{
    writeWord(stream, value);
    writeWord(stream, value >> 16);
}

void writeLstring(common::OutFile& stream, std::string_view text)
{
    std::string_view kept = text.substr(0, kMaxLstring);
    writeByte(stream, static_cast<std::uint32_t>(kept.size()));
    stream.write(kept.data(), kept.size());
}

std::uint64_t beginRecord(common::OutFile& stream, int id)
{
    writeByte(stream, static_cast<std::uint32_t>(id));
    std::uint64_t at = stream.tell();
    writeDword(stream, 0);
    return at;
}

void endRecord(common::OutFile& stream, std::uint64_t lengthAt)
{
    std::uint32_t length = static_cast<std::uint32_t>(stream.tell() - lengthAt - 4);
    unsigned char bytes[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                              static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    stream.patch(lengthAt, bytes, sizeof bytes);
}

void writeQuimbalaHeader(common::OutFile& stream)
{
    stream.write(kMagic, kMagicLength);
    writeByte(stream, kMagicEnd);
    writeWord(stream, kVersion);
}

// An event goes out as one write of its eight bytes.
void writeEvent(common::OutFile& stream, const st_event_20& event)
{
    const unsigned char bytes[kEventSize] = {
        static_cast<unsigned char>(event.time),
        static_cast<unsigned char>(event.time >> 8),
        static_cast<unsigned char>(event.time >> 16),
        event.stat,
        event.data[0],
        event.data[1],
        static_cast<unsigned char>(event.dur),
        static_cast<unsigned char>(event.dur >> 8),
    };
    stream.write(bytes, sizeof bytes);
}

void writeMeter(common::OutFile& stream, const st_meter20& entry)
{
    writeDword(stream, entry.res1);
    writeWord(stream, entry.meas);
    writeByte(stream, entry.bpm);
    writeByte(stream, entry.den);
    writeByte(stream, entry.res2);
    writeByte(stream, 0);  // padding
    writeWord(stream, entry.res3);
}

void writeTempo(common::OutFile& stream, const st_tempo20& entry)
{
    writeDword(stream, entry.tick);
    writeDword(stream, entry.res1);
    writeWord(stream, entry.bpm);
    unsigned char bytes[sizeof(double)];
    std::memcpy(bytes, &entry.res2, sizeof bytes);
    stream.write(bytes, sizeof bytes);
}

void writeVars(common::OutFile& stream, const st_varsA& vars)
{
    stream.write(&vars, sizeof vars);
}

void writeTrackStatsBody(common::OutFile& stream, const TrackStats& track)
{
    struct Writing {
        common::OutFile& stream;
        void word(std::uint16_t v) { writeWord(stream, v); }
        void name(const std::string& v) { writeLstring(stream, v); }
        void byte(std::uint8_t v) { writeByte(stream, v); }
    } fields{stream};
    trackStatsLayout(fields, track);
}

}  // namespace workfile
