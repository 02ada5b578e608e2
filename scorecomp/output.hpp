// The compiler's product on standard output, ASCII-file text: the banner
// comment, then for each voice a [TRACK] and a [STREAM] section, and once the
// whole score has been accepted the maps of -m and [END].
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "scorecomp/statements.hpp"

namespace scorecomp {

inline constexpr std::string_view kBanner = "scorecomp v1.0 11/01/88";

void writeBanner();
// The [TRACK] section and the [STREAM] header; a voice without a name is
// called "vco" and its track number.
void writeTrackHeader(std::int16_t track, std::optional<std::string_view> name);
// The track number, the event count and the event lines, in statement order;
// each event line carries the event's channel.
void writeStream(std::int16_t track, const EventList& list);
// [VARS] with the key, [TEMPOMAP] and [METERMAP], each only when it has an
// entry; the marks are put in order for it.
void writeMaps(SongMaps& song, std::int16_t scale);
void writeEnd();

}  // namespace scorecomp
