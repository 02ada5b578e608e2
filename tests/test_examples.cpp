// The bundled examples: the chain that scripts/demo runs gives, step by step,
// the results kept in examples/. After a deliberate change of output,
// `scripts/demo --update` refreshes them (and the diff shows what changed).
#include <gtest/gtest.h>

#include <cstdio>

#include "support/run.hpp"

using namespace testsupport;

namespace {

std::string expected(const std::string& name)
{
    return readFile(std::string(QTOOLS_SOURCE_DIR) + "/examples/" + name);
}

std::string tool(const std::string& name)
{
    return std::string(QTOOLS_BUILD_DIR) + "/tools/" + name;
}

// The listing that examples/ keeps of a binary file: od's, 16 bytes a line.
std::string hexListing(const std::string& bytes)
{
    std::string text;
    char digits[4];
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        std::snprintf(digits, sizeof digits, " %02x", static_cast<unsigned char>(bytes[k]));
        text += digits;
        if (k % 16 == 15 || k + 1 == bytes.size())
            text += '\n';
    }
    return text;
}

class Examples : public ::testing::Test {
protected:
    // Runs a program in the test's folder and expects a clean run.
    RunResult step(const std::string& program, const std::vector<std::string>& args, const std::string& input = "")
    {
        RunResult r = run(program, args, input, dir.path());
        EXPECT_EQ(r.status, 0) << program << "\n" << r.err;
        return r;
    }
    void expectText(const std::string& name, const std::string& text)
    {
        EXPECT_EQ(text, expected(name)) << "examples/" << name;
    }
    void expectBinary(const std::string& file, const std::string& name)
    {
        EXPECT_EQ(hexListing(readFile(dir / file)), expected(name)) << "examples/" << name;
    }
    TempDir dir;
};

// scripts/demo writes the listings with od; both must agree to the byte.
TEST(ExampleListing, IsTheListingOfOd)
{
    TempDir dir;
    for (const std::string& bytes : {std::string(), std::string("\x01\xff"), std::string(33, '\x80')}) {
        writeFile(dir / "bytes", bytes);
        RunResult od = run("/bin/sh", {"-c", "od -An -v -tx1 \"$0\"", dir / "bytes"});
        EXPECT_EQ(hexListing(bytes), od.out) << bytes.size();
    }
}

TEST_F(Examples, TheSongGoesThroughTheWholeChain)
{
    step(tool("mkmidi"), {"song.mid"});
    expectBinary("song.mid", "song.mid.hex");

    RunResult score = step("smfscore", {"-c", "song.mid"});
    EXPECT_EQ(score.err, "");
    expectText("song.sco", score.out);
    writeFile(dir / "song.sco", score.out);

    RunResult asc = step("scorecomp", {"-m", "song.sco"});
    EXPECT_EQ(asc.err, "");
    expectText("song.asc", asc.out);
    writeFile(dir / "song.asc", asc.out);

    RunResult import = step("wrkimport", {"song.asc", "song.wrk"});
    EXPECT_EQ(import.err.find("SYNTAX ERROR"), std::string::npos) << import.err;
    expectBinary("song.wrk", "song.wrk.hex");

    step("wrkexport", {"song.wrk", "song-back.asc"});
    expectText("song-back.asc", readFile(dir / "song-back.asc"));

    // The melody's clef is treble, the chords' bass.
    RunResult copy = step("wrkcopyist", {"song.wrk", "song.str"}, "tb");
    EXPECT_NE(copy.out.find("Done.\n"), std::string::npos);
    expectBinary("song.str", "song.str.hex");

    step("wrkmidi", {"song.wrk", "song-back.mid"});
    expectBinary("song-back.mid", "song-back.mid.hex");
    RunResult roll = step("wrkroll", {"song.wrk", "song.svg"});
    EXPECT_EQ(roll.err, "");
    expectText("song.svg", readFile(dir / "song.svg"));
    RunResult xml = step("wrkxml", {"song.wrk", "song.musicxml"});
    EXPECT_EQ(xml.err, "wrkxml: 6 events that are no notes left out\n");
    expectText("song.musicxml", readFile(dir / "song.musicxml"));
}

TEST_F(Examples, TheSongGoesStraightIntoAWorkFile)
{
    step(tool("mkmidi"), {"song.mid"});
    RunResult direct = step("midiwrk", {"song.mid", "song-direct.wrk"});
    EXPECT_EQ(direct.err, "midiwrk: 1 text, lyric, marker, cue point, copyright or other meta event left out\n");
    expectBinary("song-direct.wrk", "song-direct.wrk.hex");
}

TEST_F(Examples, TheWorkFileExampleMakesTheRoundTrip)
{
    step(tool("mkexample"), {"example.WRK"});
    expectBinary("example.WRK", "example.WRK.hex");
    step("wrkexport", {"example.WRK", "example.asc"});
    expectText("example.asc", readFile(dir / "example.asc"));
    step("wrkimport", {"example.asc", "example-again.WRK"});
    EXPECT_EQ(readFile(dir / "example-again.WRK"), readFile(dir / "example.WRK"));
}

}  // namespace
