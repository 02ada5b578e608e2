// What the converters share, one row per converter: the names taken from the
// arguments or asked for, the extensions added, a source or target that
// cannot be opened, a source that is none of its kind, a target that is the
// source itself, a target on a full disk; and what becomes of the file a run
// is to replace: a failed or interrupted run leaves it byte for byte as it
// was, with its permission bits and no temporary file beside it, a complete
// run replaces it, a link staying a link. What a converter makes of its
// source is tested in the converter's own file.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtures/midi.hpp"
#include "fixtures/work.hpp"
#include "support/run.hpp"
#include "support/terminal.hpp"

using namespace fixtures;
using namespace testsupport;

namespace {

// How a converter puts a message and a file name together, as lead + message + join + name + end.
struct Wording {
    const char* lead;
    const char* join;
    const char* end;
};

// A message, and whether it names the file it is about, or what it says in the file's place.
struct Message {
    const char* text;
    bool namesTheFile = true;
    const char* detail = "";
};

// A work file of one selected track with `notes` notes.
std::string workSong(unsigned notes)
{
    std::vector<Event> events;
    for (unsigned k = 0; k < notes; ++k)
        events.push_back({k * 10, 0x90, static_cast<std::uint8_t>(40 + k % 40), 100, 10});
    return WorkBuilder().trackStats(0, "Lead", "", 0, 0, 0, 0, 1).trackEvents(0, events).end().str();
}

// The same song as an ASCII file.
std::string asciiSong(unsigned notes)
{
    std::string text = "[TRACK]\n0 \"Lead\" \"\" 1 0 0 0 0 0 *\n[STREAM]\n0\n" + std::to_string(notes) + "\n";
    for (unsigned k = 0; k < notes; ++k)
        text += "0 " + std::to_string(k * 10) + " N " + std::to_string(40 + k % 40) + " 100 10\n";
    return text + "[END]\n";
}

// The same song as a MIDI file of one track.
std::string midiSong(unsigned notes)
{
    Track track;
    track.meta(0, 3, "Lead");
    for (unsigned k = 0; k < notes; ++k)
        track.noteOn(0, 0, 40 + k % 40, 100).noteOff(10, 0, 40 + k % 40);
    return midiFile(1, 120, {track});
}

// What a converter reads: a small valid file of the kind, which leaves
// nothing more to ask, files that are none of the kind, a song of any size,
// and what the source is called when the input ends at its prompt.
struct SourceKind {
    const char* extension;
    std::string valid;
    std::vector<std::string> invalid;
    std::string (*song)(unsigned notes);
    const char* called;
    const char* toldOfValid = "";  // what reading the valid file tells on standard error
};

const SourceKind kWorkFile{
    "WRK",
    WorkBuilder().end().str(),
    {"", "QUIMBALA", "RIFF....WAVEfmt ", std::string("QUIMBALA\x1a\x00\x00\xff", 12),
     std::string("QUIMBALA\x1b\x00\x02\xff", 12)},
    workSong,
    "work file",
};
// The smallest ASCII file is its end section.
const SourceKind kAsciiFile{"ASC", "[END]\r\n", {}, asciiSong, "ASCII file", "Section '[END]'\n"};
// A conductor track alone is a song without tracks.
const SourceKind kMidiFile{
    "MID",       midiFile(1, 120, {Track().tempo(0, 500000)}), {"", "MTrk", "RIFF....WAVEfmt ", "mthd"}, midiSong,
    "MIDI file",
};

// One converter: how it asks, names and words, and what it reads and writes.
struct Converter {
    const char* program;
    const char* banner;  // standard output when nothing is converted
    const SourceKind* source;
    const char* sourcePrompt;  // followed by " [.EXT]: "
    const char* targetPrompt;  // followed by " [default target]: "
    const char* targetExtension;
    const char* writes;       // the kind of file it writes, with its article
    bool defaultShowsFolder;  // the default target in the prompt keeps the source's folder
    Wording wording;
    const char* cannotOpenSource;
    const char* cannotOpenTarget;
    const char* cannotWriteTarget;
    Message unreadable;   // for a file that is none of its kind
    std::string written;  // the target converted from the valid source, or what precedes the source's name in it
    bool writtenNamesTheSource = false;
    bool writtenHolds = false;  // `written` stands somewhere in the target (its title changes with the name)
    const char* answers = "";   // standard input after the names for a song: the clef keys
};

const Converter kConverters[] = {
    {.program = "wrkexport",
     .banner = "\nQuimbala (TM) Release 2.0 .WRK ===> .ASC File Conversion Utility, Oct 19 1988\n"
               "Copyright (C) 1988 Quimbala Software. All rights reserved.\n\n"
               "The Quimbala ASCII file format is placed in the public domain;\n"
               "anyone may read and write files in it.\n\n",
     .source = &kWorkFile,
     .sourcePrompt = "SOURCE Work File",
     .targetPrompt = "TARGET Ascii File",
     .targetExtension = "ASC",
     .writes = "an ASCII",
     .defaultShowsFolder = false,
     .wording = {"ERROR: ", " ", "\a\n"},
     .cannotOpenSource = "Cannot open Quimbala file",
     .cannotOpenTarget = "Cannot open ASCII file",
     .cannotWriteTarget = "Cannot write ASCII file",
     .unreadable = {"Not a Quimbala 2.0 file", false},
     .written = crlf("\n" + std::string(70, ';') + "\n;;; Quimbala 2.0 ASCII conversion from file '"),
     .writtenNamesTheSource = true},
    {.program = "wrkimport",
     .banner = "\nQuimbala (TM) Release 2.0 .ASC ===> .WRK File Conversion Utility, Aug 09 1988\n"
               "Copyright (C) 1988 Quimbala Software. All rights reserved.\n\n"
               "Reads a song in the public Quimbala ASCII file format\n"
               "and writes it as a Quimbala work file.\n\n",
     .source = &kAsciiFile,
     .sourcePrompt = "SOURCE Ascii File",
     .targetPrompt = "TARGET Work File",
     .targetExtension = "WRK",
     .writes = "a work",
     .defaultShowsFolder = false,
     .wording = {"ERROR: ", ", ", "\n"},
     .cannotOpenSource = "Cannot open ASCII file",
     .cannotOpenTarget = "Cannot open .WRK file",
     .cannotWriteTarget = "Cannot write .WRK file",
     .unreadable = {"Cannot read ASCII file"},
     .written = WorkBuilder().end().str()},
    {.program = "wrkcopyist",
     .banner = "\nQuimbala 2.0 (TM) to Copyist File Interface Utility\n"
               "May, 1988 Release.\n"
               "Copyright (C) 1988 Quimbala Software. All rights reserved.\n\n",
     .source = &kWorkFile,
     .sourcePrompt = "SOURCE Quimbala Work File",
     .targetPrompt = "TARGET Copyist Stream File",
     .targetExtension = "STR",
     .writes = "a stream",
     .defaultShowsFolder = true,
     .wording = {"", "...", "\a\n"},
     .cannotOpenSource = "Cannot open Quimbala file",
     .cannotOpenTarget = "Cannot open Copyist file",
     .cannotWriteTarget = "Cannot write Copyist file",
     .unreadable = {"Not a Quimbala 2.0 file", false},
     // The stream header of no tracks: counts, key signature 0, treble in every clef slot.
     .written = Bytes().u16(0).u16(6).u16(2).u16(4).u16(0).u16(4).u16(4).text(std::string(24, 't')).zeros(216).str(),
     .answers = "tttt"},
    {.program = "wrkmidi",
     .banner = "\nQuimbala (TM) Release 2.0 .WRK ===> .MID File Conversion Utility\n"
               "Part of the Quimbala song tools.\n\n"
               "Standard MIDI Files are written in format 1, one track per track.\n\n",
     .source = &kWorkFile,
     .sourcePrompt = "SOURCE Work File",
     .targetPrompt = "TARGET MIDI File",
     .targetExtension = "MID",
     .writes = "a MIDI",
     .defaultShowsFolder = true,
     .wording = {"ERROR: ", " ", "\a\n"},
     .cannotOpenSource = "Cannot open Quimbala file",
     .cannotOpenTarget = "Cannot open MIDI file",
     .cannotWriteTarget = "Cannot write MIDI file",
     .unreadable = {"Not a Quimbala 2.0 file", false},
     // Format 1, one track at 120 ticks to the quarter: the conductor, which only ends.
     .written = std::string("MThd\0\0\0\6\0\1\0\1\0\x78MTrk\0\0\0\4\0\xff\x2f\0", 26)},
    {.program = "wrkroll",
     .banner = "\nQuimbala (TM) Release 2.0 .WRK ===> .SVG Piano Roll Utility\n"
               "Draws the notes of a work file as a piano roll.\n\n",
     .source = &kWorkFile,
     .sourcePrompt = "SOURCE Work File",
     .targetPrompt = "TARGET Picture File",
     .targetExtension = "SVG",
     .writes = "an SVG",
     .defaultShowsFolder = true,
     .wording = {"ERROR: ", " ", "\a\n"},
     .cannotOpenSource = "Cannot open Quimbala file",
     .cannotOpenTarget = "Cannot open SVG file",
     .cannotWriteTarget = "Cannot write SVG file",
     .unreadable = {"Not a Quimbala 2.0 file", false},
     // The picture's title is the work file's name as it was given.
     .written = "<title>",
     .writtenNamesTheSource = true},
    {.program = "wrkxml",
     .banner = "\nQuimbala (TM) Release 2.0 .WRK ===> MusicXML Score Utility\n"
               "Part of the Quimbala song tools.\n\n"
               "Scores are written in MusicXML 4.0, one part per track.\n\n",
     .source = &kWorkFile,
     .sourcePrompt = "SOURCE Work File",
     .targetPrompt = "TARGET MusicXML File",
     .targetExtension = "musicxml",
     .writes = "a MusicXML",
     .defaultShowsFolder = true,
     .wording = {"ERROR: ", " ", "\a\n"},
     .cannotOpenSource = "Cannot open Quimbala file",
     .cannotOpenTarget = "Cannot open MusicXML file",
     .cannotWriteTarget = "Cannot write MusicXML file",
     .unreadable = {"Not a Quimbala 2.0 file", false},
     .written = "<score-partwise version=\"4.0\">",
     .writtenHolds = true},
    {.program = "midiwrk",
     .banner = "\nQuimbala (TM) Release 2.0 .MID ===> .WRK File Conversion Utility\n"
               "Part of the Quimbala song tools.\n\n"
               "Standard MIDI Files of format 0, 1 and 2 are read.\n\n",
     .source = &kMidiFile,
     .sourcePrompt = "SOURCE MIDI File",
     .targetPrompt = "TARGET Work File",
     .targetExtension = "WRK",
     .writes = "a work",
     .defaultShowsFolder = true,
     .wording = {"ERROR: ", " ", "\a\n"},
     .cannotOpenSource = "Cannot open MIDI file",
     .cannotOpenTarget = "Cannot open work file",
     .cannotWriteTarget = "Cannot write work file",
     .unreadable = {"Not a MIDI file: expecting MThd", false, "at byte 0"},
     // The records of a song without tracks: the settings, the tempo 120, 4/4.
     .written = WorkBuilder().vars(defaultVarsBody()).tempoMap({{0, 120}}).meterMap({{1, 4, 2}}).end().str()},
};

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class Converters : public ::testing::TestWithParam<Converter> {
protected:
    const Converter& c() const { return GetParam(); }

    // A name with the source's or the target's extension, as the converter adds it or in lower case.
    std::string source(const std::string& base) const { return base + "." + c().source->extension; }
    std::string target(const std::string& base) const { return base + "." + c().targetExtension; }
    std::string lowerSource(const std::string& base) const { return lower(source(base)); }
    std::string lowerTarget(const std::string& base) const { return lower(target(base)); }

    std::string sourcePrompt() const { return c().sourcePrompt + std::string(" [.") + c().source->extension + "]: "; }
    // The target prompt after the source `base` in `folder` (empty or ending in '/').
    std::string targetPrompt(const std::string& folder, const std::string& base) const
    {
        return c().targetPrompt + std::string(" [") + (c().defaultShowsFolder ? folder : "") + target(base) + "]: ";
    }

    std::string says(const char* message, const std::string& name) const
    {
        const Wording& w = c().wording;
        return w.lead + std::string(message) + w.join + name + w.end;
    }
    std::string says(const Message& message, const std::string& name) const
    {
        return says(message.text, message.namesTheFile ? name : message.detail);
    }

    TempDir dir;
};

TEST_P(Converters, NamesFromArgumentsAndPrompts)
{
    const std::string tune = source("songs/tune"), other = lowerSource("songs/other");
    ::mkdir((dir / "songs").c_str(), 0755);
    for (const std::string& name : {tune, other, std::string("songs/other.txt")})
        writeFile(dir / name, c().source->valid);
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        std::string prompts;
        std::string source;  // the name taken
        std::string target;
    } cases[] = {
        {"one argument, default answer",
         {"songs/tune"},
         "\n",
         targetPrompt("songs/", "tune"),
         tune,
         target("songs/tune")},
        {"one argument, end of input", {"songs/tune"}, "", targetPrompt("songs/", "tune"), tune, target("songs/tune")},
        {"one argument, answer without extension",
         {"songs/tune"},
         "x\r\n",
         targetPrompt("songs/", "tune"),
         tune,
         target("x")},
        {"two arguments, the source's extension kept",
         {"songs/other.txt", "out"},
         "",
         "",
         "songs/other.txt",
         target("out")},
        {"two arguments with extensions", {other, "o.bin"}, "", "", other, "o.bin"},
        {"no argument", {}, "songs/tune\nt2\n", sourcePrompt() + targetPrompt("songs/", "tune"), tune, target("t2")},
        {"three arguments are ignored",
         {"a", "b", "c"},
         "songs/other.txt\n\n",
         sourcePrompt() + targetPrompt("songs/", "other"),
         "songs/other.txt",
         target("songs/other")},
        {"answers with CR LF",
         {},
         other + "\r\n\r\n",
         sourcePrompt() + targetPrompt("songs/", "other"),
         other,
         target("songs/other")},
        {"no extension, only the lower-case file there", {"songs/other", "o2"}, "", "", other, target("o2")},
    };
    for (const auto& k : cases) {
        RunResult r = run(c().program, k.args, k.input, dir.path());
        EXPECT_EQ(r.status, 0) << k.what << ": " << r.err;
        EXPECT_EQ(r.err, k.prompts + c().source->toldOfValid) << k.what;
        std::string written = readFile(dir / k.target);
        if (c().writtenNamesTheSource) {
            EXPECT_NE(written.find(c().written + k.source), std::string::npos) << k.what;
        } else if (c().writtenHolds) {
            EXPECT_NE(written.find(c().written), std::string::npos) << k.what;
        } else {
            EXPECT_EQ(written, c().written) << k.what;
        }
        ::unlink((dir / k.target).c_str());
    }
}

TEST_P(Converters, AnEmptySourceAnswerEndsTheRun)
{
    for (const std::string input : {"\n", "\r\n"}) {
        RunResult r = run(c().program, {}, input, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, sourcePrompt());
        EXPECT_EQ(r.out, c().banner);
    }
}

// A script that gives no source name is told why the program ended.
TEST_P(Converters, TheEndOfTheInputAtTheSourcePromptIsTold)
{
    RunResult r = run(c().program, {}, "", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, sourcePrompt() + "\n" + c().program + ": no " + c().source->called +
                         " named; give it on the command line\n");
    EXPECT_EQ(r.out, c().banner);
}

TEST_P(Converters, FilesThatCannotBeOpened)
{
    writeFile(dir / source("song"), c().source->valid);
    ::mkdir((dir / target("folder")).c_str(), 0755);
    const struct {
        std::vector<std::string> args;
        std::string err;
        std::string notCreated;
    } cases[] = {
        {{lowerSource("missing"), lowerTarget("out")},
         says(c().cannotOpenSource, lowerSource("missing")),
         lowerTarget("out")},
        {{"missing", "out"}, says(c().cannotOpenSource, source("missing")), target("out")},
        {{source("song"), target("nodir/out")}, says(c().cannotOpenTarget, target("nodir/out")), ""},
        {{source("song"), target("folder")}, says(c().cannotOpenTarget, target("folder")), ""},
    };
    for (const auto& k : cases) {
        RunResult r = run(c().program, k.args, "", dir.path());
        EXPECT_EQ(r.status, 1) << k.args[0];
        EXPECT_EQ(r.err, k.err) << k.args[0];
        EXPECT_EQ(r.out, c().banner) << k.args[0];
        if (!k.notCreated.empty()) {
            EXPECT_FALSE(fileExists(dir / k.notCreated)) << k.args[0];
        }
    }
    EXPECT_EQ(readFile(dir / source("song")), c().source->valid);
}

// A folder as the source is one that cannot be opened; a file that is none
// of the source's kind is refused. Neither makes a target.
TEST_P(Converters, ASourceThatCannotBeReadIsRefused)
{
    ::mkdir((dir / source("folder")).c_str(), 0755);
    RunResult r = run(c().program, {source("folder"), target("x")}, "", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, says(c().cannotOpenSource, source("folder")));
    EXPECT_EQ(r.out, c().banner);
    EXPECT_FALSE(fileExists(dir / target("x")));
    for (const std::string& bytes : c().source->invalid) {
        writeFile(dir / source("song"), bytes);
        r = run(c().program, {source("song"), target("song")}, "", dir.path());
        EXPECT_EQ(r.status, 1) << bytes;
        EXPECT_EQ(r.err, says(c().unreadable, source("song"))) << bytes;
        EXPECT_EQ(r.out, c().banner) << bytes;
        EXPECT_FALSE(fileExists(dir / target("song"))) << bytes;
    }
}

TEST_P(Converters, ATargetThatIsTheSourceIsRefused)
{
    const std::string song = "song.bin";
    writeFile(dir / song, c().source->valid);
    // A source named as its default target.
    writeFile(dir / target("tune"), c().source->valid);
    ::mkdir((dir / "sub").c_str(), 0755);
    ASSERT_EQ(::symlink(("../" + song).c_str(), (dir / target("sub/link")).c_str()), 0);
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string prompt;
        std::string target;
    } cases[] = {
        {{song, song}, "", "", song},
        {{song, "./" + song}, "", "", "./" + song},
        {{song, "sub/../" + song}, "", "", "sub/../" + song},
        {{song, target("sub/link")}, "", "", target("sub/link")},
        {{target("tune")}, "\n", targetPrompt("", "tune"), target("tune")},
    };
    for (const auto& k : cases) {
        RunResult r = run(c().program, k.args, k.input, dir.path());
        EXPECT_EQ(r.status, 1) << k.target;
        EXPECT_EQ(r.err, k.prompt + says(c().cannotOpenTarget, k.target)) << k.target;
        EXPECT_EQ(r.out, c().banner) << k.target;
        EXPECT_EQ(readFile(dir / song), c().source->valid) << k.target;
        EXPECT_EQ(readFile(dir / target("tune")), c().source->valid) << k.target;
    }
}

// The target is a link to /dev/full: the run fails, and the link itself stays.
TEST_P(Converters, AFullDiskIsAFailure)
{
    writeFile(dir / source("song"), c().source->valid);
    ASSERT_EQ(::symlink("/dev/full", (dir / target("full")).c_str()), 0);
    RunResult r = run(c().program, {source("song"), target("full")}, "", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c().source->toldOfValid + says(c().cannotWriteTarget, target("full")));
    EXPECT_EQ(r.out, c().banner);
    EXPECT_EQ(linkTarget(dir / target("full")), "/dev/full");
}

// The article and kind a converter writes, without the article.
std::string kindOf(const char* writes)
{
    std::string words = writes;
    return words.substr(words.find(' ') + 1);
}

// A target named as a file of another kind is refused before anything is
// opened, from the command line or from the answer; the file stays byte for byte.
TEST_P(Converters, ATargetNamedAsAnotherKindIsRefused)
{
    const struct {
        const char* extension;
        const char* kind;
    } kinds[] = {
        {".WRK", "a work"}, {".asc", "an ASCII"},        {".Mid", "a MIDI"}, {".midi", "a MIDI"}, {".STR", "a stream"},
        {".svg", "an SVG"}, {".MusicXML", "a MusicXML"}, {".sc", "a score"}, {".SCO", "a score"},
    };
    const std::string kept = "a file of its own kind\n";
    writeFile(dir / source("song"), c().source->valid);
    for (const auto& k : kinds) {
        if (std::string(k.kind) == c().writes)
            continue;
        const std::string name = std::string("other") + k.extension;
        writeFile(dir / name, kept);
        const std::string refusal = c().wording.lead + name + " is named as " + k.kind + " file; " + c().writes +
                                    " file is not written there" + c().wording.end;
        RunResult r = run(c().program, {source("song"), name}, "", dir.path());
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, refusal) << name;
        EXPECT_EQ(r.out, c().banner) << name;
        r = run(c().program, {source("song")}, name + "\n", dir.path());
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, targetPrompt("", "song") + refusal) << name;
        EXPECT_EQ(readFile(dir / name), kept) << name;
    }
}

// "-" is standard input as the source and standard output as the target,
// which then holds the product alone.
TEST_P(Converters, ADashIsTheStandardStreams)
{
    const std::string song = c().source->song(3);
    writeFile(dir / source("song"), song);
    RunResult r = run(c().program, {source("song"), target("named")}, c().answers, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string product = readFile(dir / target("named"));

    r = run(c().program, {source("song"), "-"}, c().answers, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == product);
    EXPECT_EQ(r.err.rfind(c().banner, 0), 0u) << r.err;
    EXPECT_FALSE(fileExists(dir / "-"));
    EXPECT_FALSE(fileExists(dir / ("-." + std::string(c().targetExtension))));

    r = run(c().program, {"-", target("piped")}, song, dir.path());
    if (*c().answers) {
        // The clefs would be asked at the terminal, and the tests run without one.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "No terminal to answer the clef questions at; standard input holds the work file\a\n");
        EXPECT_FALSE(fileExists(dir / target("piped")));
    } else {
        EXPECT_EQ(r.status, 0) << r.err;
        if (!c().writtenNamesTheSource && !c().writtenHolds) {
            EXPECT_TRUE(readFile(dir / target("piped")) == product);
        }
    }

    // No prompt can read standard input when it is the source.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-"}, std::vector<std::string>{}}) {
        r = run(c().program, args, args.empty() ? "-\n" + song : song, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, (args.empty() ? sourcePrompt() : "") + c().program + ": no " + kindOf(c().writes) +
                             " file named; give it on the command line\n");
    }
}

// A name without an extension that is a file is taken as it is, when no
// file of the name with the default extension is there.
TEST_P(Converters, ABareNameThatIsAFileIsTakenAsItIs)
{
    writeFile(dir / "mysong", c().source->valid);
    RunResult r = run(c().program, {"mysong", target("out")}, c().answers, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fileExists(dir / target("out")));
    writeFile(dir / "mysong", "neither kind of song");
    writeFile(dir / lowerSource("mysong"), c().source->valid);
    r = run(c().program, {"mysong", target("out2")}, c().answers, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
}

// A folder of songs: a glob as the command line is refused and costs no
// song; the loop that names both files converts every one.
TEST_P(Converters, AFolderOfSongs)
{
    std::vector<std::string> songs;
    for (unsigned k = 1; k <= 3; ++k) {
        songs.push_back(lowerSource("song" + std::to_string(k)));
        writeFile(dir / songs.back(), c().source->song(k));
    }
    RunResult r = run(c().program, {songs[0], songs[1]}, "", dir.path());
    EXPECT_EQ(r.status, 1);
    const std::string loop = "for f in *." + lower(c().source->extension) + "; do \"$0\" \"$f\" \"${f%.*}." +
                             lower(c().targetExtension) + "\" <<< '" + c().answers + "' || exit; done";
    r = run("/bin/bash", {"-c", loop, programPath(c().program)}, "", dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    for (unsigned k = 1; k <= 3; ++k) {
        EXPECT_EQ(readFile(dir / songs[k - 1]), c().source->song(k)) << k;
        EXPECT_FALSE(readFile(dir / lowerTarget("song" + std::to_string(k))).empty()) << k;
    }
}

// The row by its program's name, in test names and messages.
void PrintTo(const Converter& c, std::ostream* out)
{
    *out << c.program;
}

INSTANTIATE_TEST_SUITE_P(Each, Converters, ::testing::ValuesIn(kConverters),
                         [](const ::testing::TestParamInfo<Converter>& test) { return test.param.program; });

// ---- the target a run is to replace

const std::string kKept = "the bytes of the file that was there\n";
constexpr mode_t kKeptMode = 0640;

// The names in a folder.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    while (dirent* e = d ? ::readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.insert(e->d_name);
    if (d)
        ::closedir(d);
    return names;
}

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

class Targets : public Converters {
protected:
    std::string song() const { return lowerSource("song"); }
    std::string out() const { return lowerTarget("out"); }

    void keepTarget(const TempDir& folder) const
    {
        writeFile(folder / out(), kKept);
        ::chmod((folder / out()).c_str(), kKeptMode);
    }
    void expectKept(const TempDir& folder, const std::string& what) const
    {
        EXPECT_EQ(readFile(folder / out()), kKept) << what;
        EXPECT_EQ(modeOf(folder / out()), kKeptMode) << what;
    }
    RunResult convert() const { return run(c().program, {song(), out()}, c().answers, dir.path()); }
};

TEST_P(Targets, EveryFailureLeavesTheTargetAsItWas)
{
    const bool binary = c().source != &kAsciiFile;
    const std::string whole = c().source->song(2000);
    const struct {
        const char* what;
        bool applies;
        std::string source;  // empty: no source file at all
        bool folder = false;
        rlim_t fileLimit = RLIM_INFINITY;
        std::string answers{};
    } cases[] = {
        {"no source", true, ""},
        {"a folder", true, "", true},
        {"not a file of its kind", binary, "no such file at all"},
        {"a cut file", binary, whole.substr(0, whole.size() / 2)},
        {"a fatal error before the first record", !binary, "[TRACK]\nno names here\n"},
        {"a disk that fills", true, whole, false, 4096},
        {"the end of the input at a clef", !std::string_view(c().answers).empty(), whole, false, RLIM_INFINITY, "x"},
    };
    for (const auto& k : cases) {
        if (!k.applies)
            continue;
        TempDir folder;
        keepTarget(folder);
        if (k.folder)
            ::mkdir((folder / song()).c_str(), 0755);
        else if (!k.source.empty())
            writeFile(folder / song(), k.source);
        RunOptions options;
        options.fileLimit = k.fileLimit;
        RunResult r =
            run(c().program, {song(), out()}, k.answers.empty() ? c().answers : k.answers, folder.path(), options);
        EXPECT_EQ(r.status, 1) << k.what << "\n" << r.err;
        expectKept(folder, k.what);
        std::set<std::string> expected = {out()};
        if (k.folder || !k.source.empty())
            expected.insert(song());
        EXPECT_EQ(namesIn(folder.path()), expected) << k.what;
    }
}

TEST_P(Targets, ACompleteRunReplacesTheTargetKeepingItsMode)
{
    writeFile(dir / song(), c().source->song(3));
    keepTarget(dir);
    RunResult r = convert();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readFile(dir / out()), kKept);
    EXPECT_FALSE(readFile(dir / out()).empty());
    EXPECT_EQ(modeOf(dir / out()), kKeptMode);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{song(), out()}));
}

TEST_P(Targets, ANewTargetGetsTheUsualMode)
{
    writeFile(dir / song(), c().source->song(3));
    mode_t saved = ::umask(027);
    RunResult r = convert();
    ::umask(saved);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(modeOf(dir / out()), 0640u);
}

TEST_P(Targets, ALinkToARegularFileStaysALink)
{
    writeFile(dir / song(), c().source->song(3));
    ::mkdir((dir / "real").c_str(), 0755);
    writeFile(dir / ("real/" + out()), kKept);
    ASSERT_EQ(::symlink(("real/" + out()).c_str(), (dir / out()).c_str()), 0);
    RunResult r = convert();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(linkTarget(dir / out()), "real/" + out());
    std::string written = readFile(dir / ("real/" + out()));
    EXPECT_FALSE(written.empty());
    EXPECT_NE(written, kKept);
    EXPECT_EQ(namesIn(dir / "real"), (std::set<std::string>{out()}));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{song(), out(), "real"}));
}

// What lies beside /dev/null: its name and its time of change, which a run must leave.
std::map<std::string, long> besideDevNull()
{
    std::map<std::string, long> names;
    for (const std::string& name : namesIn("/dev")) {
        struct stat info {};
        if ((name.starts_with("null") || name.starts_with(".null")) && ::lstat(("/dev/" + name).c_str(), &info) == 0)
            names[name] = info.st_ctim.tv_nsec + info.st_ctim.tv_sec;
    }
    return names;
}

TEST_P(Targets, DevicesAreWrittenInPlace)
{
    writeFile(dir / song(), c().source->song(3));
    const std::map<std::string, long> before = besideDevNull();
    RunResult r = run(c().program, {song(), "/dev/null"}, c().answers, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(besideDevNull(), before);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{song()}));

    // A FIFO without an extension, held open for reading so that the product waits in it.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    int fifo = ::open((dir / "pipe").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    r = run(c().program, {song(), "pipe"}, c().answers, dir.path());
    char byte = 0;
    if (c().targetExtension == std::string("STR")) {
        // The stream file's header is written again after its body, which a FIFO cannot take.
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.ends_with(says(c().cannotWriteTarget, "pipe"))) << r.err;
    } else {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(::read(fifo, &byte, 1), 1);
    }
    ::close(fifo);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{song(), "pipe"}));
}

// Under a file-size limit set by a shell, with the signal at its default, a
// run ends as on a full disk.
TEST_P(Targets, AFileSizeLimitIsAFullDisk)
{
    writeFile(dir / song(), c().source->song(3000));
    keepTarget(dir);
    RunResult r = run("/bin/bash", {"-c", "ulimit -f 4; exec \"$0\" \"$@\"", programPath(c().program), song(), out()},
                      c().answers, dir.path());
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.ends_with(says(c().cannotWriteTarget, out()))) << r.err;
    expectKept(dir, "file-size limit");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{song(), out()}));
}

// The source is a FIFO that never finishes: the run is interrupted in the
// middle, once its temporary file is there.
TEST_P(Targets, AnInterruptedRunLeavesNoTrace)
{
    keepTarget(dir);
    ASSERT_EQ(::mkfifo((dir / song()).c_str(), 0644), 0);
    std::string program = programPath(c().program);
    pid_t child = ::fork();
    if (child == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(dir.path().c_str()) != 0)
            ::_exit(126);
        ::execl(program.c_str(), program.c_str(), song().c_str(), out().c_str(), nullptr);
        ::_exit(127);
    }
    int fifo = ::open((dir / song()).c_str(), O_WRONLY);
    // The start of a song, which leaves the converter waiting inside its first record.
    std::string part = c().source->song(500).substr(0, 20);
    ASSERT_EQ(::write(fifo, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    bool temporary = false;
    for (int k = 0; k < 500 && !temporary; ++k) {
        for (const std::string& name : namesIn(dir.path()))
            temporary = temporary || name.starts_with("." + out() + ".");
        if (!temporary)
            ::usleep(10000);
    }
    EXPECT_TRUE(temporary);
    ::kill(child, SIGINT);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fifo);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    expectKept(dir, "interrupted");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{song(), out()}));
}

INSTANTIATE_TEST_SUITE_P(Each, Targets, ::testing::ValuesIn(kConverters),
                         [](const ::testing::TestParamInfo<Converter>& test) { return test.param.program; });

// A fatal error of wrkimport's reading keeps what it has written once that is
// a record, and only where no file of the target's name was: a file that was
// there stays byte for byte.
TEST(WrkImportTarget, APartialWorkFileIsKeptOnlyWhereNoFileWas)
{
    const std::string track = "[TRACK]\n0 \"Lead\" \"\" 1 0 0 0 0 0 *\n";
    const std::string badTrack = "[TRACK]\nno names\n";
    const std::string partial = "The partial work file out.wrk is kept: it holds the records read before the error\n";
    const struct {
        const char* what;
        std::string text;
        bool targetThere;
        std::string left;  // empty: no file
        bool told;
    } cases[] = {
        {"before the first record, a new target", badTrack, false, "", false},
        {"before the first record, a target there", badTrack, true, kKept, false},
        {"after a record, a new target", track + badTrack, false,
         WorkBuilder().trackStats(0, "Lead", "", 0, 0, 0, 0, 1).str(), true},
        {"after a record, a target there", track + badTrack, true, kKept, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir / "song.asc", c.text);
        if (c.targetThere)
            writeFile(dir / "out.wrk", kKept);
        RunResult r = run("wrkimport", {"song.asc", "out.wrk"}, "", dir.path());
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err.ends_with(partial), c.told) << c.what << "\n" << r.err;
        EXPECT_EQ(fileExists(dir / "out.wrk"), !c.left.empty()) << c.what;
        if (!c.left.empty()) {
            EXPECT_EQ(readFile(dir / "out.wrk"), c.left) << c.what;
        }
        EXPECT_EQ(namesIn(dir.path()).size(), c.left.empty() ? 1u : 2u) << c.what;
    }
}

// From a terminal, Ctrl-D at the clef question is the end of the input.
TEST(WrkCopyistTarget, CtrlDAtTheClefQuestionEndsTheInput)
{
    TempDir dir;
    writeFile(dir / "song.wrk", workSong(3));
    writeFile(dir / "song.str", kKept);
    TerminalRun term("wrkcopyist", {"song.wrk", "song.str"}, dir.path());
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.waitFor("<T>reble or <B>ass? ")) << term.shown();
    term.type("\x04");
    EXPECT_EQ(term.wait(), 1) << term.shown();
    EXPECT_NE(term.shown().find("Unexpected end of input..."), std::string::npos) << term.shown();
    EXPECT_EQ(readFile(dir / "song.str"), kKept);
}

}  // namespace
