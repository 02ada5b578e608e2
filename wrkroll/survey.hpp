// The first pass over the work file: what the picture must know before its
// first byte is drawn. Its size (the key range, where the last note ends),
// the legend (track names may come from a track stats record anywhere in the
// file) and the tempo and meter maps.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/converter.hpp"
#include "workfile/records.hpp"

namespace wrkroll {

// One track events record, in file order.
struct TrackRow {
    std::uint16_t tnum = 0;
    std::uint16_t events = 0;  // the events the record holds
    std::uint32_t notes = 0;
};

struct Survey {
    std::vector<TrackRow> tracks;
    // name1 of the last track stats record of each track number.
    std::unordered_map<std::uint16_t, std::string> names;
    std::vector<workfile::st_tempo20> tempo;
    std::vector<workfile::st_meter20> meter;
    std::uint64_t notes = 0;
    std::uint8_t lowKey = 255;
    std::uint8_t highKey = 0;
    std::uint32_t lastStart = 0;  // the latest tick a note begins at
    std::uint32_t endTick = 0;    // where the last note ends

    const std::string& nameOf(std::uint16_t tnum) const;
};

bool isNote(std::uint8_t stat);

// Reads the conversion's source from after its header to its end record; a
// file that ends first ends the run as a truncated work file.
void surveyRecords(common::Conversion& c, Survey& survey);

}  // namespace wrkroll
