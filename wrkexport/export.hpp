// Work file to ASCII file: the record readers, each of which turns one record
// of fQuimbala into one section of fAsc, and the loop that drives them.
#pragma once

#include <cstdint>
#include <string>

#include "common/textout.hpp"

namespace wrkexport {

// The ASCII file being written.
extern common::TextOut fAsc;
extern std::string wrkfname;
extern std::string ascfname;

// "ERROR: message argument", a bell, and status 1.
[[noreturn]] void err_exit(const std::string& message, const std::string& argument);

char kindsym(std::uint8_t stat);

void writeCommentBlock();
void readTrackStats();
void readTrackEvents();
void readVarsA();
void readTempoMap();
void readMeterMap();
void readSysxBuffer();
void readRegionEntry();
void readComments();
void readTrackOffset();

// Converts records up to the end record and writes the end marker; a file
// that ends first is reported, removed, and the program ends with status 1.
void convertRecords();

}  // namespace wrkexport
