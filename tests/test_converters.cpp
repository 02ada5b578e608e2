// What the converters share on the command line, one row per converter:
// the names taken from the arguments or asked for, the extensions added, a
// source or target that cannot be opened, a source that is none of its kind,
// a target that is the source itself, and a target on a full disk. What a
// converter makes of its source is tested in the converter's own file.
#include <gtest/gtest.h>

#include <cctype>
#include <sys/stat.h>
#include <unistd.h>

#include "fixtures/work.hpp"
#include "support/run.hpp"

using namespace testsupport;

namespace {

// How a converter puts a message and a file name together, as lead + message + join + name + end.
struct Wording {
    const char* lead;
    const char* join;
    const char* end;
};

// A message, and whether it names the file it is about.
struct Message {
    const char* text;
    bool namesTheFile = true;
};

// What a converter reads: a small valid file of the kind, which leaves
// nothing more to ask, and files that are none of the kind.
struct SourceKind {
    const char* extension;
    std::string valid;
    std::vector<std::string> invalid;
};

const SourceKind kWorkFile{
    "WRK",
    WorkBuilder().end().str(),
    {"", "QUIMBALA", "RIFF....WAVEfmt ", std::string("QUIMBALA\x1a\x00\x00\xff", 12),
     std::string("QUIMBALA\x1b\x00\x02\xff", 12)},
};
// Any text is an ASCII file; a comment line alone is a song without sections.
const SourceKind kAsciiFile{"ASC", "; a song\r\n", {}};

// One converter: how it asks, names and words, and what it reads and writes.
struct Converter {
    const char* program;
    const char* banner;  // standard output when nothing is converted
    const SourceKind* source;
    const char* sourcePrompt;  // followed by " [.EXT]: "
    const char* targetPrompt;  // followed by " [default target]: "
    const char* targetExtension;
    bool defaultShowsFolder;  // the default target in the prompt keeps the source's folder
    Wording wording;
    const char* cannotOpenSource;
    const char* cannotOpenTarget;
    const char* cannotWriteTarget;
    Message unreadable;  // for a folder as the source, and a file that is none of its kind
    std::string written;  // the target converted from the valid source, or its start up to the source's name
    bool writtenNamesTheSource = false;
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
     .defaultShowsFolder = false,
     .wording = {"ERROR: ", ", ", "\n"},
     .cannotOpenSource = "Cannot open ASCII file",
     .cannotOpenTarget = "Cannot open .WRK file",
     .cannotWriteTarget = "Cannot write .WRK file",
     .unreadable = {"Cannot read ASCII file"},
     .written = WorkBuilder().str()},
    {.program = "wrkcopyist",
     .banner = "\nQuimbala 2.0 (TM) to Copyist File Interface Utility\n"
               "May, 1988 Release.\n"
               "Copyright (C) 1988 Quimbala Software. All rights reserved.\n\n",
     .source = &kWorkFile,
     .sourcePrompt = "SOURCE Quimbala Work File",
     .targetPrompt = "TARGET Copyist Stream File",
     .targetExtension = "STR",
     .defaultShowsFolder = true,
     .wording = {"", "...", "\a\n"},
     .cannotOpenSource = "Cannot open Quimbala file",
     .cannotOpenTarget = "Cannot open Copyist file",
     .cannotWriteTarget = "Cannot write Copyist file",
     .unreadable = {"Not a Quimbala 2.0 file", false},
     // The stream header of no tracks: counts, key signature 0, treble in every clef slot.
     .written = Bytes().u16(0).u16(6).u16(2).u16(4).u16(0).u16(4).u16(4).text(std::string(24, 't')).zeros(216).str()},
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
        return says(message.text, message.namesTheFile ? name : "");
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
        {"one argument, default answer", {"songs/tune"}, "\n", targetPrompt("songs/", "tune"), tune,
         target("songs/tune")},
        {"one argument, end of input", {"songs/tune"}, "", targetPrompt("songs/", "tune"), tune, target("songs/tune")},
        {"one argument, answer without extension", {"songs/tune"}, "x\r\n", targetPrompt("songs/", "tune"), tune,
         target("x")},
        {"two arguments, the source's extension kept", {"songs/other.txt", "out"}, "", "", "songs/other.txt",
         target("out")},
        {"two arguments with extensions", {other, "o.bin"}, "", "", other, "o.bin"},
        {"no argument", {}, "songs/tune\nt2\n", sourcePrompt() + targetPrompt("songs/", "tune"), tune, target("t2")},
        {"three arguments are ignored", {"a", "b", "c"}, "songs/other.txt\n\n",
         sourcePrompt() + targetPrompt("songs/", "other"), "songs/other.txt", target("songs/other")},
        {"answers with CR LF", {}, other + "\r\n\r\n", sourcePrompt() + targetPrompt("songs/", "other"), other,
         target("songs/other")},
    };
    for (const auto& k : cases) {
        RunResult r = run(c().program, k.args, k.input, dir.path());
        EXPECT_EQ(r.status, 0) << k.what << ": " << r.err;
        EXPECT_EQ(r.err, k.prompts) << k.what;
        std::string written = readFile(dir / k.target);
        if (c().writtenNamesTheSource) {
            EXPECT_TRUE(written.starts_with(c().written + k.source)) << k.what;
        } else {
            EXPECT_EQ(written, c().written) << k.what;
        }
        ::unlink((dir / k.target).c_str());
    }
}

TEST_P(Converters, AnEmptySourceAnswerEndsTheRun)
{
    for (const std::string input : {"", "\n", "\r\n"}) {
        RunResult r = run(c().program, {}, input, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, sourcePrompt());
        EXPECT_EQ(r.out, c().banner);
    }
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
        {{lowerSource("missing"), lowerTarget("out")}, says(c().cannotOpenSource, lowerSource("missing")),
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

// A folder as the source, and a file that is none of the source's kind, which
// leaves the target created and empty.
TEST_P(Converters, ASourceThatCannotBeReadIsRefused)
{
    ::mkdir((dir / source("folder")).c_str(), 0755);
    RunResult r = run(c().program, {source("folder"), target("x")}, "", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, says(c().unreadable, source("folder")));
    EXPECT_EQ(r.out, c().banner);
    for (const std::string& bytes : c().source->invalid) {
        writeFile(dir / source("song"), bytes);
        r = run(c().program, {source("song"), target("song")}, "", dir.path());
        EXPECT_EQ(r.status, 1) << bytes;
        EXPECT_EQ(r.err, says(c().unreadable, source("song"))) << bytes;
        EXPECT_EQ(r.out, c().banner) << bytes;
        EXPECT_TRUE(fileExists(dir / target("song"))) << bytes;
        EXPECT_EQ(readFile(dir / target("song")), "") << bytes;
    }
}

TEST_P(Converters, ATargetThatIsTheSourceIsRefused)
{
    const std::string song = lowerSource("song");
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
    EXPECT_EQ(r.err, says(c().cannotWriteTarget, target("full")));
    EXPECT_EQ(r.out, c().banner);
    EXPECT_EQ(linkTarget(dir / target("full")), "/dev/full");
}

// The row by its program's name, in test names and messages.
void PrintTo(const Converter& c, std::ostream* out)
{
    *out << c.program;
}

INSTANTIATE_TEST_SUITE_P(Each, Converters, ::testing::ValuesIn(kConverters),
                         [](const ::testing::TestParamInfo<Converter>& info) { return info.param.program; });

}  // namespace
