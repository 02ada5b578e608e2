/*
 * Describes the [VARS] fields as rows of key, byte offset, width and default, so that one getter
 * and one setter serve them all. A reader finds a row with findVarsKey() and hands it to setVar();
 * a writer walks varsKeys() and asks getVar(). defaultVars() fills a record from the same rows.
 * The remaining functions turn status bytes, letters and note values into the codes of the event
 * table and the meter record.
 */
#include "asciifile/tables.hpp"

#include <cstring>

namespace asciifile {

using workfile::st_varsA;

// Offset and width come from the same member, so a row follows the record when a field moves or
// changes size. The three TempoOfs rows spell theirs out because each names one byte within
// tempoOfs.
#define FIELD(name) offsetof(st_varsA, name), sizeof(st_varsA::name)

static constexpr VarsKey kVarsKeys[] = {
    {"Now", FIELD(now), 0, false},
    {"From", FIELD(From), 0, false},
    {"Thru", FIELD(Thru), 0, false},
    {"KeySig", FIELD(KeySig), 0, false},
    {"Clock", FIELD(SourceClock), 0, false},
    {"AutoSave", FIELD(Intv_Autosave), 0, false},
    {"PlayDelay", FIELD(PlayDelay), 0, true},
    {"ZeroCtrls", FIELD(ZeroCtrls), 0, false},
    {"SendSPP", FIELD(SendSPP), 1, false},
    {"SendCont", FIELD(SendContinue), 1, false},
    {"PatchSearch", FIELD(PatchSearch), 0, false},
    {"AutoStop", FIELD(autoStop), 0, false},
    {"StopTime", FIELD(stopTime), 0, false},
    {"AutoRewind", FIELD(autoRewind), 0, false},
    {"RewindTime", FIELD(rewindTime), 0, false},
    {"MetroPlay", FIELD(MetroPlay), 0, false},
    {"MetroRecord", FIELD(MetroRecord), 1, false},
    {"MetroAccent", FIELD(MetroAccent), 0, false},
    {"CountIn", FIELD(Countin), 1, false},
    {"ThruOn", FIELD(ThruOn), 1, false},
    {"AutoRestart", FIELD(autoRestart), 0, false},
    {"CurTempoOfs", FIELD(curTempoOfs), 1, false},
    {"TempoOfs1", offsetof(st_varsA, tempoOfs) + 0, 1, 32, false},
    {"TempoOfs2", offsetof(st_varsA, tempoOfs) + 1, 1, 64, false},
    {"TempoOfs3", offsetof(st_varsA, tempoOfs) + 2, 1, 96, false},
    {"PunchEnabled", FIELD(PunchEnabled), 0, false},
    {"PunchInTime", FIELD(PunchIn), 0, false},
    {"PunchOutTime", FIELD(PunchOut), 0, false},
    {"EndAllTime", FIELD(endall), 0, false},
};

#undef FIELD

std::span<const VarsKey> varsKeys()
{
    return kVarsKeys;
}

const VarsKey* findVarsKey(std::string_view key)
{
    for (const VarsKey& entry : kVarsKeys)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

// Puts the bytes together lowest first and leaves the upper ones zero. A two-byte field holding -1
// comes back as 65535, so a caller must apply width and isSigned itself.
std::uint32_t getVar(const st_varsA& vars, const VarsKey& key)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&vars) + key.offset;
    std::uint32_t value = 0;
    for (unsigned k = 0; k < key.width; ++k)
        value |= static_cast<std::uint32_t>(bytes[k]) << (8 * k);
    return value;
}

void setVar(st_varsA& vars, const VarsKey& key, std::uint32_t value)
{
    auto* bytes = reinterpret_cast<unsigned char*>(&vars) + key.offset;
    for (unsigned k = 0; k < key.width; ++k)
        bytes[k] = static_cast<unsigned char>(value >> (8 * k));
}

st_varsA defaultVars()
{
    st_varsA vars;
    // Clears the whole record first, since the loop below sets just the fields that have a key.
    std::memset(&vars, 0, sizeof vars);
    for (const VarsKey& key : kVarsKeys)
        setVar(vars, key, key.fallback);
    return vars;
}

std::span<const EventKind> eventKinds()
{
    return kEventKinds;
}

const EventKind* kindOfStatus(std::uint8_t stat)
{
    unsigned high = stat >> 4;
    // The table starts at 0x90: status 0x95 gives 9 and entry 0, 0xF0 gives 15 and entry 6, the
    // last.
    return high >= 9 ? &kEventKinds[high - 9] : nullptr;
}

const EventKind* kindOfLetter(char letter)
{
    for (const EventKind& kind : kEventKinds)
        if (kind.letter == letter)
            return &kind;
    return nullptr;
}

std::uint8_t denCode(std::int32_t noteValue)
{
    // 8 equals 1 << 3 and gives 3; 6 matches no power and 64 lies past the last code tried, so
    // both give 2.
    for (std::uint8_t code = 0; code <= 5; ++code)
        if (noteValue == 1 << code)
            return code;
    return 2;
}

}  // namespace asciifile
