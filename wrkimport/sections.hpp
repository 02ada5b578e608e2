// The sections of an ASCII file, each turned into the value of one work-file
// record and handed to a RecordSink as soon as it is complete, in file order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/binfile.hpp"
#include "workfile/records.hpp"
#include "workfile/sink.hpp"
#include "wrkimport/lines.hpp"

namespace wrkimport {

// A counted section keeps at most this many entries: the work file's uint16 counts.
inline constexpr std::uint32_t kMaxEntries = workfile::kMaxCount;

using workfile::RecordSink;

// The reading of one ASCII file: its lines, where its records go, and the
// entries of the section being read (reused, so memory is one section at a time).
struct AsciiReader {
    AsciiReader(common::InFile& input, RecordSink& s) : lines(input), sink(s) {}

    LineReader lines;
    RecordSink& sink;
    std::vector<workfile::st_event_20> events;
    std::vector<workfile::st_meter20> meters;
    std::vector<workfile::st_tempo20> tempos;
    std::vector<std::uint8_t> sysexData;
    workfile::TrackStats track;
    workfile::SysexHead sysex;
    // Known section headers read: an input without one is no ASCII file.
    std::uint32_t sectionsRead = 0;
};

// Reads the whole input and hands every record to the sink; returns at the
// end of the input, and not at all after a fatal error.
void readSections(AsciiReader& reader);

// The section readers: each finds its header in the current line and leaves
// the next significant line there.
void readVarsSection(AsciiReader& reader);
void readTrackSection(AsciiReader& reader);
void readStreamSection(AsciiReader& reader);
void readMeterMapSection(AsciiReader& reader);
void readTempoMapSection(AsciiReader& reader);
void readSysxSection(AsciiReader& reader);
void readEndSection(AsciiReader& reader);

}  // namespace wrkimport
