// Work file to ASCII file: the record readers, each of which turns one record
// of the work file into one section of the ASCII file, and the loop that
// drives them. The state of one export is an Export, handed to each reader.
#pragma once

#include <cstdint>

#include "common/converter.hpp"
#include "common/textout.hpp"
#include "workfile/read.hpp"

namespace wrkexport {

// The ASCII file is written through fAsc into the conversion's target.
struct Export {
    explicit Export(common::Conversion& c) : conversion(c)
    {
        fAsc.attach(c.target.fd(), common::TextOut::LineEnd::CrLf);
        c.writer = &fAsc;
    }

    common::Conversion& conversion;  // the work file (source) and the ASCII file (target)
    common::TextOut fAsc{-1, common::TextOut::LineEnd::CrLf};
};

char kindsym(std::uint8_t stat);

void writeCommentBlock(Export& e);
void readTrackStats(Export& e, workfile::RecordBody& body);
void readTrackEvents(Export& e, workfile::RecordBody& body);
void readVarsA(Export& e, workfile::RecordBody& body);
void readTempoMap(Export& e, workfile::RecordBody& body);
void readMeterMap(Export& e, workfile::RecordBody& body);
void readSysxBuffer(Export& e, workfile::RecordBody& body);
void readRegionEntry(Export& e, workfile::RecordBody& body);
void readComments(Export& e, workfile::RecordBody& body);
void readTrackOffset(Export& e, workfile::RecordBody& body);

// Converts records up to the end record and writes the end marker; a file
// that ends first is reported, the target left as it was, and the program
// ends with status 1.
void convertRecords(Export& e);

}  // namespace wrkexport
