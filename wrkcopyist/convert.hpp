// Work file to Copyist stream file: the selection of tracks from the track
// stats records, the key signature from the vars record, and the notes of
// the selected tracks' events, each track with the clef the user gives it.
#pragma once

#include <string>

#include "common/binfile.hpp"

namespace wrkcopyist {

// The stream file being written, and the paths of both files.
extern common::OutFile fCopyist;
extern std::string wrkfname;
extern std::string strfname;

// Writes "message...argument", a bell and a line feed on standard error and
// ends the program with status 1.
[[noreturn]] void err_exit(const std::string& message, const std::string& argument);

// Opens the work file and creates the stream file; a target that is the
// work file itself is refused before anything is truncated.
void openFiles();

// Checks the work file's header; a file that is not a work file ends the
// program, leaving the stream file empty.
void checkWorkHeader();

// Writes the stream header's first copy: no tracks, no key signature.
void writeStreamHeader();

// Converts records up to the end record; a file that ends first is
// reported, the stream file removed, and the program ends with status 1.
void convertRecords();

// Rewrites the stream header with the final track count, key signature and
// clefs, closes both files and tells the user how it went.
void finishStream();

}  // namespace wrkcopyist
