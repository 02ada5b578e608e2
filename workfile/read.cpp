#include "workfile/read.hpp"

#include <cstring>

namespace workfile {

common::InFile fQuimbala;

std::uint8_t readByte(common::InFile& stream)
{
    int c = stream.get();
    return c < 0 ? 0 : static_cast<std::uint8_t>(c);
}

std::uint16_t readWord(common::InFile& stream)
{
    std::uint16_t lo = readByte(stream);
    std::uint16_t hi = readByte(stream);
    return static_cast<std::uint16_t>(lo | hi << 8);
}

std::uint32_t readDword(common::InFile& stream)
{
    std::uint32_t lo = readWord(stream);
    std::uint32_t hi = readWord(stream);
    return lo | hi << 16;
}

int readID(common::InFile& stream)
{
    return readByte(stream);
}

std::uint8_t getLstringLen(common::InFile& stream)
{
    return readByte(stream);
}

std::size_t readLstring(common::InFile& stream, char* buffer, std::size_t len)
{
    std::size_t got = stream.read(buffer, len);
    buffer[got] = '\0';
    return got;
}

void suckUpLength(common::InFile& stream)
{
    readDword(stream);
}

void readPastRecord(common::InFile& stream)
{
    stream.skip(readDword(stream));
}

std::uint16_t readQuimbalaHeader(common::InFile& stream)
{
    char magic[kMagicLength + 1] = {};
    if (stream.read(magic, kMagicLength) != kMagicLength || std::memcmp(magic, kMagic, kMagicLength) != 0)
        return 0;
    if (stream.get() != kMagicEnd)
        return 0;
    std::uint16_t version = readWord(stream);
    return stream.eof() ? 0 : version;
}

st_meter20 readMeter(common::InFile& stream)
{
    st_meter20 entry;
    entry.res1 = readDword(stream);
    entry.meas = readWord(stream);
    entry.bpm = readByte(stream);
    entry.den = readByte(stream);
    entry.res2 = readByte(stream);
    readByte(stream);  // padding
    entry.res3 = readWord(stream);
    return entry;
}

st_tempo20 readTempo(common::InFile& stream)
{
    st_tempo20 entry;
    entry.tick = readDword(stream);
    entry.res1 = readDword(stream);
    entry.bpm = readWord(stream);
    unsigned char bytes[sizeof(double)] = {};
    stream.read(bytes, sizeof bytes);
    std::memcpy(&entry.res2, bytes, sizeof bytes);
    return entry;
}

st_varsA readVars(common::InFile& stream)
{
    st_varsA vars;
    std::memset(&vars, 0, sizeof vars);
    stream.read(&vars, sizeof vars);
    return vars;
}

}  // namespace workfile
