#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/run.hpp"

using namespace testsupport;

namespace {

const std::string kBanner = "; scorecomp v1.0 11/01/88\n";
const std::string kUsage = "scorecomp [-m] [-p poff] [-s scale] filename\n";

std::string trackHeader(int track, const std::string& name)
{
    return "[TRACK]\n" + std::to_string(track) + " \"" + name + "\" \"\" 1 0 0 0 0 0 *\n[STREAM]\n";
}

// The stream lines of a track; each event is given without its channel.
std::string streamLines(int track, const std::vector<std::string>& events)
{
    std::string text = std::to_string(track) + "\n" + std::to_string(events.size()) + "\n";
    for (const std::string& e : events)
        text += std::to_string(track) + " " + e + "\n";
    return text;
}

std::string track(int number, const std::string& name, const std::vector<std::string>& events)
{
    return trackHeader(number, name) + streamLines(number, events);
}

class ScoreComp : public ::testing::Test {
protected:
    // Compiles a score given as text, with options before the file name.
    RunResult compile(const std::string& score, std::vector<std::string> args = {})
    {
        writeFile(dir / "song.sc", score);
        args.push_back("song.sc");
        return run("scorecomp", args, "", dir.path());
    }

    // What standard output holds for a complete compilation of these tracks.
    static std::string accepted(const std::string& tracks) { return crlf(kBanner + tracks + "[END]\n"); }

    TempDir dir;
};

// ---- statements: one voice each, at the default scale 5 and poff 64

TEST_F(ScoreComp, StatementsBecomeEvents)
{
    const struct {
        const char* statements;
        std::vector<std::string> events;
    } cases[] = {
        {"C q 100\n", {"0 N 60 100 119"}},
        {"C q\n", {"0 N 60 64 119"}},
        {"C q 100\nE q\n", {"0 N 60 100 119", "120 N 64 100 119"}},
        {"C q,e\nD q\n", {"0 N 60 64 59", "120 N 62 64 119"}},
        {"C q,0\nD q\n", {"0 N 60 64 0", "120 N 62 64 119"}},
        {"C 0\n", {"0 N 60 64 0"}},
        // Chords: members with step 0 start with the next statement.
        {"C 0,q\nE 0,q\nG q\nC q\n", {"0 N 60 64 119", "0 N 64 64 119", "0 N 67 64 119", "120 N 60 64 119"}},
        {"NOTE C q\nnoted E e 90\nNote G s\n", {"0 N 60 64 119", "120 N 64 90 59", "180 N 67 90 29"}},
        // Any value may stand anywhere: hex, pitch and duration names.
        {"0x3C 0x18 0x7F\nq q\nC C\n", {"0 N 60 127 119", "120 N 24 127 119", "240 N 60 127 299"}},
        {"REST q\nC q\nrest h\nD q\n", {"120 N 60 64 119", "480 N 62 64 119"}},
        {"REST 30000\nC q\n", {"150000 N 60 64 119"}},
        // Ties.
        {"C q\nTIE e\nD q\n", {"0 N 60 64 179", "180 N 62 64 119"}},
        {"C 0\nE 0\nG 0\nTIE h\nC q\n", {"0 N 60 64 239", "0 N 64 64 239", "0 N 67 64 239", "240 N 60 64 119"}},
        {"C 0\nE 0\nG q\nTIE q\n", {"0 N 60 64 0", "0 N 64 64 0", "0 N 67 64 239"}},
        {"C 0,q\nE 0\nTIE q\n", {"0 N 60 64 119", "0 N 64 64 119"}},
        {"D q\nC 0\nE 0\nTIE q\n", {"0 N 62 64 119", "120 N 60 64 119", "120 N 64 64 119"}},
        {"C q\nPATCH 5\nPATCH 6\nTIE q\nD q\n", {"0 N 60 64 239", "120 P 5 ", "120 P 6 ", "240 N 62 64 119"}},
        {"PATCH 5\nTIE q\nC q\n", {"0 P 5 ", "120 N 60 64 119"}},
        {"CCONT 0 7 100\nTIE q\nC q\n", {"0 C 7 100 ", "120 N 60 64 119"}},
        {"TIE q\nC q\n", {"120 N 60 64 119"}},
        {"C 0\nTIE 0\nTIE q\n", {"0 N 60 64 119"}},
        // Controllers, program changes, pitch wheel.
        {"CCONT q 7 100\nPATCH 5\n", {"0 C 7 100 ", "120 P 5 "}},
        {"PATCH 300\nCCONT 0 200 1000\n", {"0 P 300 ", "0 C 200 1000 "}},
        {"BEND 0 128\n", {"0 W 0 64"}},
        {"BEND e 128\nC q\n", {"0 W 0 64", "60 N 60 64 119"}},
        {"BEND 0 0\nBEND 0 255\n", {"0 W 0 0", "0 W 64 127"}},
        {"POFF 1\nBEND 0 8192\n", {"0 W 0 64"}},
        // 16-bit wrap of the wheel value and of note lengths.
        {"BEND 0 1024\nBEND 0 1023\n", {"0 W 0 0", "0 W 64 127"}},
        {"C 0,13108\nC 0,6554\n", {"0 N 60 64 3", "0 N 60 64 -32767"}},
        // Keys: a plain letter takes the signature, an accidental replaces it.
        {"KEY F\nB q\nBn q\nB# q\n", {"0 N 70 64 119", "120 N 71 64 119", "240 N 72 64 119"}},
        {"KEY G\nF q\nF# q\nFn q\n", {"0 N 66 64 119", "120 N 66 64 119", "240 N 65 64 119"}},
        {"KEY Db\nD q\nLLA q\nHHHHC q\n", {"0 N 61 64 119", "120 N 44 64 119", "240 N 108 64 119"}},
        // Settings without events, lower case, indentation and comments.
        {"SIG 4 4\nMETRO 120\nFINAL\nPARAM 1 2\nCPARAM 1 2 3\nDXPARAM 1 2 3 4\nDXCPARAM 1 2 3 4 5\nsig 3 0x4\n", {}},
        {"\tC q\n  rest q # a rest\n# a comment\n   # another\n\n  \t\nD q 70#loud\n",
         {"0 N 60 64 119", "240 N 62 70 119"}},
    };
    for (const auto& c : cases) {
        RunResult r = compile(std::string("VCO\n") + c.statements + "END\n");
        EXPECT_EQ(r.status, 0) << c.statements;
        EXPECT_EQ(r.err, "") << c.statements;
        EXPECT_EQ(r.out, accepted(track(0, "vco0", c.events))) << c.statements;
    }
}

TEST_F(ScoreComp, TimesWrapAt32Bits)
{
    // At scale 32767 a rest of 32767 is 1073676289 ticks; the fifth passes 2^32.
    std::string rests = "REST 32767\nREST 32767\nREST 32767\nREST 32767\n";
    RunResult r = compile("VCO\n" + rests + "C 0\nREST 32767\nC 0\nEND\n", {"-s", "32767"});
    EXPECT_EQ(r.out, accepted(track(0, "vco0", {"-262140 N 60 64 0", "1073414149 N 60 64 0"})));
}

TEST_F(ScoreComp, ValueOf32768IsMinus32768WithAWarning)
{
    RunResult r = compile("VCO\nC 32768\nD q 32768\nEND\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, accepted(track(0, "vco0", {"0 N 60 64 32767", "-163840 N 62 -32768 119"})));
    EXPECT_EQ(r.err, "warning: [2]: constant equal to 32768\nwarning: [3]: constant equal to 32768\n");
}

// ---- voices and the shape of the output

TEST_F(ScoreComp, VoicesAreNumberedAndNamed)
{
    RunResult r = compile("VCO Bass\nEND\nvco track1\nC q 100\nEnd\n# between\n\nVCO\nD q\nEND\n");
    EXPECT_EQ(r.status, 0);
    // The velocity given in one voice is the default of the next.
    EXPECT_EQ(r.out, accepted(track(0, "Bass", {}) + track(1, "track1", {"0 N 60 100 119"}) +
                              track(2, "vco2", {"0 N 62 100 119"})));
}

TEST_F(ScoreComp, KeyAndPoffLastIntoLaterVoices)
{
    RunResult r = compile("VCO\nKEY F\nPOFF 1\nEND\nVCO\nB q\nBEND 0 8192\nEND\n");
    EXPECT_EQ(r.out, accepted(track(0, "vco0", {}) + track(1, "vco1", {"0 N 70 64 119", "120 W 0 64"})));
}

TEST_F(ScoreComp, SeventeenVoicesWriteTheirNumberAsChannel)
{
    std::string score, tracks;
    for (int k = 0; k < 17; ++k) {
        score += "VCO\nC q\nEND\n";
        tracks += track(k, "vco" + std::to_string(k), {"0 N 60 64 119"});
    }
    RunResult r = compile(score);
    EXPECT_EQ(r.out, accepted(tracks));
    EXPECT_NE(r.out.find("\r\n16 0 N 60 64 119\r\n"), std::string::npos);
}

TEST_F(ScoreComp, WholeInputForms)
{
    const struct {
        std::string score;
        std::string out;  // with LF line ends
    } cases[] = {
        // No line at all: the banner alone; comments only: [END] too.
        {"", kBanner},
        {"\x1A"
         "VCO\nEND\n",
         kBanner},
        {"# nothing\n\n   \n", kBanner + "[END]\n"},
        // CR LF line ends; END without a line end at the end of the file.
        {"VCO\r\nC q\r\nEND", kBanner + track(0, "vco0", {"0 N 60 64 119"}) + "[END]\n"},
        // 0x1A ends the text, even within a line.
        {"VCO\nC q\nEND\x1AVCO\n", kBanner + track(0, "vco0", {"0 N 60 64 119"}) + "[END]\n"},
        // A long comment line is read whole: nothing of it becomes tokens.
        {"VCO\n#" + std::string(600, '-') + " C q\nC q\n  " + std::string(300, ' ') + "D q\nEND\n",
         kBanner + track(0, "vco0", {"0 N 60 64 119", "120 N 62 64 119"}) + "[END]\n"},
        // Lines longer than the file's read buffer, and a CR LF split by its edge.
        {"VCO\nC " + std::string(70000, ' ') + "q\n#" + std::string(2 * 65536 - 1 - 70009, 'x') + "\r\nC q\r\nEND\n",
         kBanner + track(0, "vco0", {"0 N 60 64 119", "120 N 60 64 119"}) + "[END]\n"},
        // A voice name of 80 letters keeps 79.
        {"VCO " + std::string(80, 'n') + "\nEND\n", kBanner + track(0, std::string(79, 'n'), {}) + "[END]\n"},
    };
    for (const auto& c : cases) {
        RunResult r = compile(c.score);
        EXPECT_EQ(r.status, 0) << c.score;
        EXPECT_EQ(r.err, "") << c.score;
        EXPECT_EQ(r.out, crlf(c.out)) << c.score;
    }
}

// ---- key and channel pressure, channels

// A voice's track whose stream lines are given with their channel.
std::string trackWithChannels(int number, const std::vector<std::string>& lines)
{
    std::string text = trackHeader(number, "vco" + std::to_string(number)) + std::to_string(number) + "\n" +
                       std::to_string(lines.size()) + "\n";
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST_F(ScoreComp, PressureAndChannelStatements)
{
    const struct {
        const char* statements;
        std::vector<std::string> lines;  // channel, time, kind, data
    } cases[] = {
        // KAT step pitch value and CAT step value move the time on by the step.
        {"KAT 0 C 50\nKAT q 100 0x7F\nC q\n", {"0 0 K 60 50", "0 0 K 100 127", "0 120 N 60 64 119"}},
        {"CAT e 7\nCAT 0 h\nC q\n", {"0 0 M 7", "0 60 M 48", "0 60 N 60 64 119"}},
        // Keywords in any case; a pitch name is read in the current key; a
        // key number outside the names' range is written as a number.
        {"KEY F\nkat 0 B 1\nCat 0 2\nkAt 0 127 3\n", {"0 0 K 70 1", "0 0 M 2", "0 0 K 127 3"}},
        // The values as they stand, 16 bits.
        {"KAT 0 20000 300\nCAT 0 0x7FFF\n", {"0 0 K 20000 300", "0 0 M 32767"}},
        // A TIE stops at them as at a controller: the note keeps its length.
        {"C q\nKAT 0 C 5\nTIE q\nD q\n", {"0 0 N 60 64 119", "0 120 K 60 5", "0 240 N 62 64 119"}},
        {"C 0\nCAT 0 5\nTIE q\n", {"0 0 N 60 64 0", "0 0 M 5"}},
        // CHAN is no event: the events after it carry its value, and a TIE
        // after it still reaches the note, in a chord on two channels alike.
        {"CHAN 9\nC q\nCHAN 0x10\nCCONT 0 7 1\nBEND 0 128\nPATCH 1\nKAT 0 C 2\nCAT 0 3\n",
         {"9 0 N 60 64 119", "16 120 C 7 1 ", "16 120 W 0 64", "16 120 P 1 ", "16 120 K 60 2", "16 120 M 3"}},
        {"C q\nchan 9\nTIE q\n", {"0 0 N 60 64 239"}},
        {"C 0\nCHAN 9\nE 0\nTIE q\n", {"0 0 N 60 64 119", "9 0 N 64 64 119"}},
    };
    for (const auto& c : cases) {
        RunResult r = compile(std::string("VCO\n") + c.statements + "END\n");
        EXPECT_EQ(r.status, 0) << c.statements;
        EXPECT_EQ(r.err, "") << c.statements;
        EXPECT_EQ(r.out, accepted(trackWithChannels(0, c.lines))) << c.statements;
    }
}

TEST_F(ScoreComp, ANewVoiceStartsOnItsOwnNumberAgain)
{
    RunResult r = compile("VCO\nCHAN 9\nC q\nEND\nVCO\nC q\nCHAN 2\nD q\nEND\n");
    EXPECT_EQ(r.out, accepted(trackWithChannels(0, {"9 0 N 60 64 119"}) +
                              trackWithChannels(1, {"1 0 N 60 64 119", "2 120 N 62 64 119"})));
}

TEST_F(ScoreComp, TheNewKeywordsStillNameVoices)
{
    RunResult r = compile("VCO cat\nEND\nVCO KAT\nCAT 0 1\nEND\nvco Chan\nEND\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, accepted(track(0, "cat", {}) + track(1, "KAT", {"0 M 1"}) + track(2, "Chan", {})));
}

// What wrkexport writes of the work file that wrkimport makes of an ASCII file.
class ThroughWorkFile : public ScoreComp {
protected:
    std::string roundTrip(const std::string& asc)
    {
        writeFile(dir / "song.asc", asc);
        EXPECT_EQ(run("wrkimport", {"song.asc", "song.wrk"}, "", dir.path()).status, 0);
        EXPECT_EQ(run("wrkexport", {"song.wrk", "back.asc"}, "", dir.path()).status, 0);
        return readFile(dir / "back.asc");
    }

    // A section's lines from its header to the next header, comment or empty line.
    static std::string section(const std::string& asc, const std::string& header)
    {
        std::size_t at = asc.find(header + "\r\n");
        if (at == std::string::npos)
            return "";
        std::size_t end = at + header.size() + 2;
        while (end < asc.size() && asc[end] != '[' && asc[end] != ';' && asc[end] != '\r')
            end = asc.find('\n', end) + 1;
        return asc.substr(at, end - at);
    }
};

TEST_F(ThroughWorkFile, PressureChannelsAndMapsComeBack)
{
    RunResult r = compile("VCO\nKEY Bb\nMETRO 120\nSIG 3 4\nKAT 0 C 0\nKAT e 108 255\nCAT 0 0\nCAT q 255\n"
                          "CHAN 15\nC dh\nSIG 6 8\nMETRO 96\nCHAN 9\nBEND 0 128\nLLLC 0 1\nEND\n",
                          {"-m"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string back = roundTrip(r.out);
    for (const char* header : {"[STREAM]", "[TEMPOMAP]", "[METERMAP]"}) {
        EXPECT_NE(section(r.out, header), "") << header;
        EXPECT_EQ(section(back, header), section(r.out, header)) << header;
    }
    EXPECT_EQ(section(r.out, "[VARS]"), crlf("[VARS]\nKeySig=10\n"));
    EXPECT_NE(section(back, "[VARS]").find(crlf("\nKeySig=10\n")), std::string::npos);
}

// ---- -m: the song's tempo, meter and key

TEST_F(ScoreComp, MapsOfTempoMeterAndKey)
{
    const struct {
        std::vector<std::string> args;
        std::string score;
        std::string maps;  // between the last voice and [END]
    } cases[] = {
        // No METRO, SIG or KEY: no section.
        {{"-m"}, "VCO\nC q\nEND\n", ""},
        // Without -m they give nothing.
        {{}, "VCO\nKEY G\nMETRO 120\nSIG 3 4\nEND\n", ""},
        // The order of the sections; only the first KEY counts, KEY C too.
        {{"-maps"},
         "VCO\nSIG 3 4\nMETRO 120\nKEY C\nKEY G\nEND\n",
         "[VARS]\nKeySig=0\n[TEMPOMAP]\n1\n0 120\n[METERMAP]\n1\n1 3/4\n"},
        // Tempi of all voices in time order, equal times in score order; any value, 16 bits.
        {{"-m"},
         "VCO\nMETRO 120\nREST w\nMETRO 100\nEND\nVCO\nREST h\nMETRO q\nREST h\nMETRO 0x7FFF\nEND\n",
         "[TEMPOMAP]\n4\n0 120\n240 24\n480 100\n480 32767\n"},
        // Measures under changing meters: 3/4 is 360 ticks, 6/8 also, then 2/2.
        {{"-m"},
         "VCO\nSIG 3 4\nREST 72\nSIG 6 8\nREST 72\nREST 72\nSIG 2 2\nEND\n",
         "[METERMAP]\n3\n1 3/4\n2 6/8\n4 2/2\n"},
        // A SIG between barlines takes effect at the next one.
        {{"-m"}, "VCO\nREST 100\nSIG 3 4\nREST 100\nSIG 7 16\nEND\n", "[METERMAP]\n2\n3 3/4\n4 7/16\n"},
        // Two on one measure: the later one in time order stays, across voices too.
        {{"-m"},
         "VCO\nSIG 3 4\nSIG 5 4\nREST 2\nSIG 2 4\nEND\nVCO\nREST 96\nSIG 9 8\nEND\n",
         "[METERMAP]\n2\n1 5/4\n2 9/8\n"},
        {{"-m"},
         "VCO\nREST 1\nSIG 2 1\nEND\nVCO\nREST 95\nSIG 2 32\nEND\nVCO\nREST 96\nSIG 1 1\nEND\n",
         "[METERMAP]\n1\n2 1/1\n"},
        // Measures in ticks of the scale: at -s 1 a 4/4 measure is 96.
        {{"-m", "-s", "1"}, "VCO\nREST 96\nSIG 3 8\nREST 37\nSIG 4 4\nEND\n", "[METERMAP]\n2\n2 3/8\n4 4/4\n"},
    };
    for (const auto& c : cases) {
        RunResult r = compile(c.score, c.args);
        EXPECT_EQ(r.status, 0) << c.score;
        EXPECT_EQ(r.err, "") << c.score;
        std::size_t voicesEnd = r.out.rfind("[STREAM]");
        voicesEnd = r.out.find("\r\n[", voicesEnd) + 2;
        EXPECT_EQ(r.out.substr(voicesEnd), crlf(c.maps + "[END]\n")) << c.score;
    }
}

TEST_F(ScoreComp, MeterErrorsAndTheLastMeasure)
{
    const struct {
        std::vector<std::string> args;
        std::string score;
        std::string err;
        int status;
    } cases[] = {
        {{"-m"},
         "VCO\nSIG 3 5\nEND\n",
         "[1] VCO\n[2] SIG 3 5^\nerror: near line [2]: sig note value must be 1, 2, 4, 8, 16 or 32\n",
         2},
        {{"-m"},
         "VCO\nC q\nsig 3 64 # no\nEND\n",
         "[2] C q\n[3] sig 3 64^ # no\nerror: near line [3]: sig note value must be 1, 2, 4, 8, 16 or 32\n",
         3},
        {{"-m"},
         "VCO\nSIG 0 4\nEND\n",
         "[1] VCO\n[2] SIG 0 4^\nerror: near line [2]: sig beats per measure must be 1 to 255\n",
         2},
        {{"-m"},
         "VCO\nSIG 256 4\nEND\n",
         "[1] VCO\n[2] SIG 256 4^\nerror: near line [2]: sig beats per measure must be 1 to 255\n",
         2},
        {{"-m", "-s", "-1"},
         "VCO\nSIG 4 4\nEND\n",
         "[1] VCO\n[2] SIG 4 4^\nerror: near line [2]: sig needs a positive scale\n",
         2},
        // Without -m such a SIG is accepted and ignored, as before.
        {{}, "VCO\nSIG 0 5\nEND\n", "", 0},
    };
    for (const auto& c : cases) {
        RunResult r = compile(c.score, c.args);
        EXPECT_EQ(r.err, c.err) << c.score;
        EXPECT_EQ(r.status, c.status) << c.score;
    }

    // The work file numbers measures in 16 bits: a SIG beyond measure 65535
    // (at -s 1 a 1/32 measure lasts 3 ticks) is left out, with a warning.
    std::string score = "VCO\nSIG 1 32\n";
    for (int k = 0; k < 6; ++k)
        score += "REST 32767\n";
    RunResult r = compile(score + "SIG 4 4\nREST 32767\nSIG 3 4\nEND\n", {"-m", "-s", "1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "warning: [11]: sig beyond measure 65535 is left out of the meter map\n");
    EXPECT_NE(r.out.find(crlf("[METERMAP]\n2\n1 1/32\n65535 4/4\n[END]\n")), std::string::npos);
}

// ---- diagnostics: context lines, caret, message and exit status

TEST_F(ScoreComp, DiagnosticsShowContextAndCaret)
{
    const struct {
        std::string score;
        std::string err;
        int status;
    } cases[] = {
        // Syntax errors, at the first token of a line and within it.
        {"VCO\nC q\nfoo q\nEND\n", "[2] C q\n[3] foo^ q\nsyntax error near line [3] \n", 3},
        {"VCO\nC q 64 65\nEND\n", "[1] VCO\n[2] C q 64 65^\nsyntax error near line [2] \n", 2},
        // Met at the line end, past the line feed: the caret stands in front
        // of it, and the line feed follows, leaving an empty line.
        {"VCO\nC\nEND\n", "[1] VCO\n[2] C^\n\nsyntax error near line [2] \n", 2},
        {"VCO\nC q,\nEND\n", "[1] VCO\n[2] C q,^\n\nsyntax error near line [2] \n", 2},
        {"VCO\nC # a comment\nEND\n", "[1] VCO\n[2] C # a comment^\n\nsyntax error near line [2] \n", 2},
        {"VCO\r\nC\r\nEND\r\n", "[1] VCO\n[2] C^\n\nsyntax error near line [2] \n", 2},
        // The last line without a line end has none to show.
        {"VCO\nC", "[1] VCO\n[2] C^\nsyntax error near line [2] \n", 2},
        {"VCO\nC ,q\nEND\n", "[1] VCO\n[2] C ,^q\nsyntax error near line [2] \n", 2},
        {"VCO\nC q,e 100 7\nEND\n", "[1] VCO\n[2] C q,e 100 7^\nsyntax error near line [2] \n", 2},
        {"VCO\nTIE q q\nEND\n", "[1] VCO\n[2] TIE q q^\nsyntax error near line [2] \n", 2},
        {"VCO\nKAT 0 C\nEND\n", "[1] VCO\n[2] KAT 0 C^\n\nsyntax error near line [2] \n", 2},
        {"VCO\nCAT 0 1 2\nEND\n", "[1] VCO\n[2] CAT 0 1 2^\nsyntax error near line [2] \n", 2},
        {"VCO\nCHAN x\nEND\n", "[1] VCO\n[2] CHAN x^\nsyntax error near line [2] \n", 2},
        {"VCO cat dog\nEND\n", "[1] VCO cat dog^\nsyntax error near line [1] \n", 1},
        {"VCO x\nfoo\nEND\n", "[1] VCO x\n[2] foo^\nsyntax error near line [2] \n", 2},
        {"VCO\nEND x\n", "[1] VCO\n[2] END x^\nsyntax error near line [2] \n", 2},
        {"VCO\nREST\nEND\n", "[1] VCO\n[2] REST^\n\nsyntax error near line [2] \n", 2},
        {"VCO\nPATCH 1 2\nEND\n", "[1] VCO\n[2] PATCH 1 2^\nsyntax error near line [2] \n", 2},
        {"VCO\nPOFF q\nEND\n", "[1] VCO\n[2] POFF q^\nsyntax error near line [2] \n", 2},
        {"VCO\nKEY 5\nEND\n", "[1] VCO\n[2] KEY 5^\nsyntax error near line [2] \n", 2},
        {"VCO\nLLLLC q\nEND\n", "[1] VCO\n[2] LLLLC^ q\nsyntax error near line [2] \n", 2},
        {"VCO\nPATCH 0X1\nEND\n", "[1] VCO\n[2] PATCH 0X1^\nsyntax error near line [2] \n", 2},
        {"VCO\nC q 64abc\nEND\n", "[1] VCO\n[2] C q 64abc^\nsyntax error near line [2] \n", 2},
        {"VCO\nC q \"loud\"\nEND\n", "[1] VCO\n[2] C q \"loud\"^\nsyntax error near line [2] \n", 2},
        {"C q\n", "[1] C^ q\nsyntax error near line [1] \n", 1},
        {"VCO A\nEND\n", "[1] VCO A^\nsyntax error near line [1] \n", 1},
        {"VCO q\nEND\n", "[1] VCO q^\nsyntax error near line [1] \n", 1},
        {"VCO tie\nEND\n", "[1] VCO tie^\nsyntax error near line [1] \n", 1},
        {"VCO a b\nEND\n", "[1] VCO a b^\nsyntax error near line [1] \n", 1},
        // An invalid character inside a voice ends the input there.
        {"VCO\nC q\n-\nEND\n", "[2] C q\n[3] -^\nsyntax error near line [3] \n", 3},
        {"VCO\nC 0xg\nEND\n", "[1] VCO\n[2] C 0x^g\nsyntax error near line [2] \n", 2},
        // The end of the file inside a voice (the last line is shown twice).
        {"VCO\nC q\n", "[1] C q\n[2] C q^\n\nsyntax error near line [2] \n", 2},
        // Lexical and statement errors: the caret follows the last token.
        {"VCO\nC q 40000\nEND\n", "[1] VCO\n[2] C q^ 40000\nerror: near line [2]: constant exceeds max integer\n", 2},
        {"VCO\nC q 99999999999\nEND\n",
         "[1] VCO\n[2] C q^ 99999999999\nerror: near line [2]: constant exceeds max integer\n", 2},
        {"VCO\nPATCH 0x8000\nEND\n", "[1] VCO\n[2] PATCH^ 0x8000\nerror: near line [2]: constant exceeds max integer\n",
         2},
        {"VCO\nPATCH 0x10000\nEND\n",
         "[1] VCO\n[2] PATCH^ 0x10000\nerror: near line [2]: constant exceeds max integer\n", 2},
        {"VCO\nC q \"loud\nEND\n", "[1] VCO\n[2] C q^ \"loud\nerror: near line [2]: no close quote in string\n", 2},
        {"VCO\nKEY Gb\nEND\n",
         "[1] VCO\n[2] KEY Gb^\nerror: near line [2]: Error: legal keys [C,G,D,A,E,B,F#,Db,Ab,Eb,Bb,F]\n", 2},
        {"VCO\nKEY C#\nEND\n",
         "[1] VCO\n[2] KEY C#^\nerror: near line [2]: Error: legal keys [C,G,D,A,E,B,F#,Db,Ab,Eb,Bb,F]\n", 2},
        {"VCO\nKEY D#\nEND\n",
         "[1] VCO\n[2] KEY D#^\nerror: near line [2]: Error: legal keys [C,G,D,A,E,B,F#,Db,Ab,Eb,Bb,F]\n", 2},
    };
    for (const auto& c : cases) {
        RunResult r = compile(c.score);
        EXPECT_EQ(r.err, c.err) << c.score;
        EXPECT_EQ(r.status, c.status) << c.score;
        // A failed compilation never writes [END].
        EXPECT_EQ(r.out.find("[END]"), std::string::npos) << c.score;
    }
}

TEST_F(ScoreComp, StatementsRunBeforeTheNextLineIsReadAndNotesAfter)
{
    // A missing include file on the next line shows which work was done
    // before that line was read: the traces of -d and the track header.
    const struct {
        std::string score;
        std::string out;  // after the banner
        int status;
    } cases[] = {
        {"VCO\n@include nothere.sc\nEND\n", "", 2},
        {"VCO\nPATCH 3\n@include nothere.sc\nEND\n", trackHeader(0, "vco0") + "patch 3\n", 3},
        {"VCO\nBEND 0 128\n@include nothere.sc\nEND\n", trackHeader(0, "vco0") + "bendValue 8192 t=128\n", 3},
        {"VCO\nC 0\nTIE q\n@include nothere.sc\nEND\n",
         trackHeader(0, "vco0") + "60 0 64\n60 1 0 0\n60 1 0 0\nprev->data1 60 dur 120\n", 4},
        {"VCO\nC q 100\n@include nothere.sc\nEND\n", trackHeader(0, "vco0"), 3},
    };
    for (const auto& c : cases) {
        RunResult r = compile(c.score, {"-d"});
        EXPECT_EQ(r.status, c.status) << c.score;
        EXPECT_EQ(r.out, crlf(kBanner + c.out)) << c.score;
        EXPECT_EQ(r.err, "line " + std::to_string(c.status) + ": can't find include file <nothere.sc>\n") << c.score;
    }
}

TEST_F(ScoreComp, FailedVoiceKeepsItsHeaderWithoutEvents)
{
    RunResult r = compile("VCO one\nC q\nEND\nVCO two\nC q\nbad\nEND\n");
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.out, crlf(kBanner + track(0, "one", {"0 N 60 64 119"}) + trackHeader(1, "two")));
}

TEST_F(ScoreComp, StrayTokenAfterTheLastVoiceIsASyntaxErrorWithoutEnd)
{
    RunResult r = compile("VCO\nC q\nEND\nREST q\n");
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "[3] END\n[4] REST^ q\nsyntax error near line [4] \n");
    // The voice before it is complete; [END] is not written.
    EXPECT_EQ(r.out, crlf(kBanner + track(0, "vco0", {"0 N 60 64 119"})));
}

TEST_F(ScoreComp, InvalidCharacterBetweenVoicesEndsTheInputWithAWarning)
{
    const std::pair<std::string, std::string> cases[] = {
        {"VCO\nEND\n-junk\nVCO\nEND\n",
         "warning: [3]: input ends at an invalid character; the rest of the file was not read\n"},
        {"VCO\nEND\n\n0xg\n", "warning: [4]: input ends at an invalid character; the rest of the file was not read\n"},
        {"VCO\nEND\n @include x\n",
         "warning: [3]: input ends at an invalid character; the rest of the file was not read\n"},
    };
    for (const auto& [score, err] : cases) {
        RunResult r = compile(score);
        EXPECT_EQ(r.status, 0) << score;
        EXPECT_EQ(r.out, accepted(track(0, "vco0", {}))) << score;
        EXPECT_EQ(r.err, err) << score;
    }
}

TEST_F(ScoreComp, LineNumbersAboveAStatusAreKeptInTheMessage)
{
    const std::pair<int, int> cases[] = {{255, 255}, {256, 255}, {300, 255}, {70000, 255}};
    for (auto [line, status] : cases) {
        std::string score = "VCO\n";
        for (int k = 2; k < line; ++k)
            score += "C q\n";
        RunResult r = compile(score + "oops\nEND\n");
        EXPECT_EQ(r.status, status) << line;
        EXPECT_NE(r.err.find("syntax error near line [" + std::to_string(line) + "] \n"), std::string::npos) << line;
    }
}

// ---- include files

TEST_F(ScoreComp, IncludeFilesAreSplicedIn)
{
    writeFile(dir / "notes.sc", "C q\nD q\n");
    writeFile(dir / "last.sc", "E q");  // no line end
    writeFile(dir / "my notes.sc", "F q\n");
    writeFile(dir / "tail.sc", "G q\nEND\n");
    const char* cases[] = {
        "VCO\n@include notes.sc\n@include last.sc\n@include my notes.sc\nG q\nEND\n",
        "VCO\n@   include   notes.sc\n@include\tlast.sc\n@includes my notes.sc\nG q\nEND\n",
        // The name of an include line that ends the file without a line end runs to its end.
        "VCO\n@include notes.sc\n@include last.sc\n@include my notes.sc\n@include tail.sc",
    };
    for (const char* score : cases) {
        RunResult r = compile(score);
        EXPECT_EQ(r.status, 0) << score;
        EXPECT_EQ(r.err, "") << score;
        EXPECT_EQ(r.out, accepted(track(0, "vco0",
                                        {"0 N 60 64 119", "120 N 62 64 119", "240 N 64 64 119", "360 N 65 64 119",
                                         "480 N 67 64 119"})))
            << score;
    }
}

TEST_F(ScoreComp, IncludeDiagnostics)
{
    writeFile(dir / "notes.sc", "C q\nD q\nbad q\n");
    writeFile(dir / "nested.sc", "C q\n@include notes.sc\n");
    writeFile(dir / "good.sc", "C q\n");
    const struct {
        std::string score;
        std::string err;
        int status;
    } cases[] = {
        // An error in the include file counts that file's lines.
        {"VCO\n@include notes.sc\nEND\n", "include file <notes.sc>\n[2] D q\n[3] bad^ q\nsyntax error near line [3] \n",
         3},
        // After the include file, the main file goes on with its own count.
        {"VCO\n@include good.sc\nC q\nbad\nEND\n", "[3] C q\n[4] bad^\nsyntax error near line [4] \n", 4},
        {"VCO\n@include nested.sc\nEND\n",
         "include file <nested.sc>\n[1] C q\n[2] @^include notes.sc\nerror: near line [2]: cannot handle nested "
         "includes\n",
         2},
        {"VCO\n@inclde x\nEND\n", "[1] VCO\n[2] @incld^e x\nerror: near line [2]: improper include declaration\n", 2},
        {"VCO\n@include\nEND\n", "[1] VCO\n[2] @include^\n\nerror: near line [2]: no file in include directive\n", 2},
        {"VCO\nC q\n@include", "[2] C q\n[3] @include^\nerror: near line [3]: no file in include directive\n", 3},
        {"VCO\n@include   \nEND\n", "line 2: can't find include file <>\n", 2},
        {"VCO\nC q\n@include nothere.sc\nEND\n", "line 3: can't find include file <nothere.sc>\n", 3},
        {"VCO\n@include .\nEND\n", "line 2: can't find include file <.>\n", 2},
    };
    for (const auto& c : cases) {
        RunResult r = compile(c.score);
        EXPECT_EQ(r.err, c.err) << c.score;
        EXPECT_EQ(r.status, c.status) << c.score;
    }
}

// ---- options

TEST_F(ScoreComp, NoArgumentsGivesUsage)
{
    RunResult r = run("scorecomp", {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(kBanner));
    EXPECT_EQ(r.err, kUsage);
}

TEST_F(ScoreComp, OptionsInAnyOrder)
{
    writeFile(dir / "song.sc", "VCO\nC q\nBEND 0 1\nEND\n");
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> events;
    } cases[] = {
        {{"-s", "10", "song.sc"}, {"0 N 60 64 239", "240 W 64 0"}},
        {{"song.sc", "-s", "10"}, {"0 N 60 64 239", "240 W 64 0"}},
        {{"-p", "1", "--", "song.sc"}, {"0 N 60 64 119", "120 W 1 0"}},
        {{"-p", " +200", "-s", "2", "song.sc"}, {"0 N 60 64 47", "48 W 72 1"}},
        // Negative values are accepted; values are cut to 16 bits.
        {{"-p", "-1", "song.sc"}, {"0 N 60 64 119", "120 W 127 127"}},
        {{"-s", "65541", "song.sc"}, {"0 N 60 64 119", "120 W 64 0"}},
        {{"-s", "-1", "song.sc"}, {"0 N 60 64 -25", "-24 W 64 0"}},
    };
    for (const auto& c : cases) {
        RunResult r = run("scorecomp", c.args, "", dir.path());
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_EQ(r.out, accepted(track(0, "vco0", c.events))) << c.args[0];
    }
}

TEST_F(ScoreComp, ADashReadsStandardInput)
{
    RunResult r = run("scorecomp", {"-"}, "VCO\nC q\nEND\n", dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, accepted(track(0, "vco0", {"0 N 60 64 119"})));
}

TEST_F(ScoreComp, OptionErrors)
{
    writeFile(dir / "song.sc", "VCO\nEND\n");
    const struct {
        std::vector<std::string> args;
        std::string out;  // after the banner
        std::string err;
    } cases[] = {
        {{"-p64", "song.sc"}, "invalid poff\n", ""},
        {{"-p", "0", "song.sc"}, "invalid poff\n", ""},
        {{"-p", "65536", "song.sc"}, "invalid poff\n", ""},
        {{"song.sc", "-p"}, "invalid poff\n", ""},
        {{"-s", "abc", "song.sc"}, "invalid scale\n", ""},
        {{"-s", "-0", "song.sc"}, "invalid scale\n", ""},
        {{"song.sc", "-s"}, "invalid scale\n", ""},
        {{"-x", "song.sc"}, "", kUsage},
        {{"-", "song.sc"}, "", kUsage},
        {{"-m", "song.sc", "song.asc"}, "", kUsage},
        {{"--", "-m"}, "", "cannot open -m\n"},
        {{"-d"}, "", "cannot open \n"},
        {{"nothere.sc"}, "", "cannot open nothere.sc\n"},
        {{"."}, "", "cannot open .\n"},
    };
    for (const auto& c : cases) {
        RunResult r = run("scorecomp", c.args, "", dir.path());
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out, crlf(kBanner + c.out)) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
    }
}

TEST_F(ScoreComp, DebugTraceGoesToStandardOutput)
{
    RunResult r = compile("VCO\nC q 100\nE 0,e\nG 0\nTIE q\nPATCH 3\nBEND 0 128\nEND\n", {"-debug"});
    EXPECT_EQ(r.status, 0);
    std::string trace = "60 24 100\n64 0,12 100\n67 0 100\n67 1 0 120\n67 1 0 120\nprev->data1 67 dur 120\n"
                        "patch 3\nbendValue 8192 t=128\n";
    EXPECT_EQ(r.out,
              crlf(kBanner + trackHeader(0, "vco0") + trace +
                   streamLines(0, {"0 N 60 100 119", "120 N 64 100 59", "120 N 67 100 119", "240 P 3 ", "240 W 0 64"}) +
                   "[END]\n"));
}

// ---- output errors, robustness, speed

int runShell(const std::string& command)
{
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ScoreComp, LostOutputIsReported)
{
    writeFile(dir / "song.sc", "VCO\nC q\nEND\n");
    std::string command = programPath("scorecomp") + " " + (dir / "song.sc") + " >/dev/full 2>" + (dir / "err");
    EXPECT_EQ(runShell(command), 1);
    EXPECT_EQ(readFile(dir / "err"), "cannot write standard output\n");
}

TEST_F(ScoreComp, GarbageNeverCrashes)
{
    std::string garbage;
    unsigned seed = 12345;
    for (int k = 0; k < 200000; ++k) {
        seed = seed * 1103515245u + 12345u;
        garbage += static_cast<char>(seed >> 16);
    }
    const std::string cases[] = {
        garbage,
        "VCO\n" + garbage,
        "VCO " + std::string(1 << 20, 'w') + "\nEND\n",
        "VCO\n\"" + std::string(1 << 20, 's') + "\"\nEND\n",
        "VCO\n@include " + std::string(5000, 'f') + "\nEND\n",
        std::string(100000, '\n') + "VCO\nC q 9" + std::string(100000, '9') + "\n",
    };
    // Each run ends through one of the compiler's own reports, never a crash.
    for (const std::string& score : cases) {
        RunResult r = compile(score);
        bool reported = r.err.find("near line [") != std::string::npos ||
                        r.err.find("can't find include file") != std::string::npos;
        EXPECT_TRUE(r.status == 0 || reported) << r.status << " " << r.err.substr(0, 200);
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos);
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos);
    }
}

TEST_F(ScoreComp, TiesAfterLongRunsOfPatchesAndChordMembers)
{
    // Ties after many program changes, and ties of length 0 after a long chord
    // (a walk back over them for every tie would make this take hours).
    std::string score = "VCO\nC q\n";
    for (int k = 0; k < 100000; ++k)
        score += "PATCH 1\n";
    for (int k = 0; k < 100000; ++k)
        score += "TIE 0\n";
    for (int k = 0; k < 100000; ++k)
        score += "C 0\n";
    for (int k = 0; k < 100000; ++k)
        score += "TIE 0\n";
    score += "TIE q\nEND\n";
    RunResult r = compile(score);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\r\n0 0 N 60 64 119\r\n0 120 P 1 \r\n"), std::string::npos);
    EXPECT_NE(r.out.find("\r\n0 120 P 1 \r\n0 120 N 60 64 119\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("\r\n0 120 N 60 64 119\r\n[END]"), std::string::npos);
}

}  // namespace
