// wrkxml: the scores of small work files read back by an independent reader
// (a Python script with xml.etree: each part's notes by key, spelling, start
// and length in quarter notes, ties merged; its clefs and meters), every score
// validated against the MusicXML 4.0 schema with xmllint, and opened by
// MuseScore 3 where it is installed, whose own MIDI export must hold the same
// notes; the grid option and the lines of what was lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

#include "fixtures/work.hpp"
#include "support/run.hpp"

using namespace testsupport;
using fixtures::Event;
using fixtures::WorkBuilder;

namespace {

// Lines "P1 60 C4 0 1": part, key, spelling, start and length in quarters;
// "clef P1 G", "time P1 1 3/4", "name P1 text", "accidental P1 F#4 3 sharp";
// "uneven P1 2" for a measure whose voices do not all end at its barline.
const char* const kReader = R"(import sys, xml.etree.ElementTree as ET
from fractions import Fraction as F
steps = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}
root = ET.parse(sys.argv[1]).getroot()
keys = {}
for sp in root.iter('score-part'):
    print('name', sp.get('id'), sp.findtext('part-name'))
    for mi in sp.iter('midi-instrument'):
        if mi.findtext('midi-unpitched'):
            keys[mi.get('id')] = int(mi.findtext('midi-unpitched')) - 1
out = []
for part in root.iter('part'):
    pid = part.get('id'); div = 1; at = F(0); start = F(0); bar = F(0); open_ = {}; length = F(4)
    for m in part.iter('measure'):
        at = bar; reach = bar; ends = []
        for e in m:
            if e.tag == 'attributes':
                if e.findtext('divisions'): div = int(e.findtext('divisions'))
                for c in e.iter('clef'): print('clef', pid, c.findtext('sign'))
                for t in e.iter('time'):
                    print('time', pid, m.get('number'), t.findtext('beats') + '/' + t.findtext('beat-type'))
                    length = F(4 * int(t.findtext('beats')), int(t.findtext('beat-type')))
            elif e.tag == 'backup': ends.append(at); at -= F(int(e.findtext('duration')), div)
            elif e.tag == 'forward': at += F(int(e.findtext('duration')), div)
            elif e.tag == 'note':
                d = F(int(e.findtext('duration')), div)
                if e.find('chord') is None: start = at; at += d
                reach = max(reach, at)
                if e.find('rest') is not None: continue
                p = e.find('pitch')
                if p is not None:
                    alter = int(p.findtext('alter') or 0)
                    key = steps[p.findtext('step')] + alter + 12 * (int(p.findtext('octave')) + 1)
                    name = p.findtext('step') + {-1: 'b', 0: '', 1: '#'}[alter] + p.findtext('octave')
                else:
                    key = keys[e.find('instrument').get('id')]; name = 'x'
                if e.findtext('accidental'): print('accidental', pid, name, start, e.findtext('accidental'))
                ties = [t.get('type') for t in e.findall('tie')]
                voice = e.findtext('voice')
                if 'stop' in ties and (key, voice) in open_:
                    n = open_[(key, voice)]; n[4] += d
                else:
                    n = [pid, key, name, start, d]; out.append(n)
                if 'start' in ties: open_[(key, voice)] = n
                else: open_.pop((key, voice), None)
        if set(ends + [at]) != {bar + length}: print('uneven', pid, m.get('number'))
        bar = reach
for n in out: print(n[0], n[1], n[2], n[3], n[4])
)";

// Returns an empty string when the score is valid and xmllint's own messages otherwise, so a
// caller compares the result with "" and a failed expectation prints the reasons. The catalog maps
// the schema's outside references to local copies, which --nonet requires. The shell is needed for
// the variable assignment and for folding stderr into the captured output. The path stands between
// single quotes, so it must contain none.
std::string xmllintSchema(const std::string& path)
{
    std::string schema = std::string(QTOOLS_SOURCE_DIR) + "/../shared/musicxml";
    RunResult r =
        run("/bin/sh", {"-c", "XML_CATALOG_FILES=" + schema + "/catalog.xml xmllint --noout --nonet --schema " +
                                  schema + "/musicxml.xsd '" + path + "' 2>&1"});
    return r.status == 0 ? "" : r.out;
}

// GoogleTest builds a new fixture for each test, so tests share no directory. Within one test,
// convert() may run many times; it reuses the same file names and replaces the results of the call
// before, so a test must check `notes` and `facts` before it converts again.
class WrkXml : public ::testing::Test {
protected:
    // Converts the work file; after a complete run, the score read back
    // (its notes in `notes`, other lines in `facts`) and validated.
    RunResult convert(const std::string& work, std::vector<std::string> options = {})
    {
        writeFile(dir / "song.wrk", work);
        writeFile(dir / "read.py", kReader);
        // The options come first and the two operands after them, as in "-g 4 song.wrk
        // song.musicxml". The vector is taken by value, so the caller's list does not grow.
        options.push_back("song.wrk");
        options.push_back("song.musicxml");
        ::unlink((dir / "song.musicxml").c_str());
        // The program runs inside the directory and sees bare file names, which keeps its messages
        // independent of the temporary path. The old score was deleted just before, so a score
        // found afterwards was written by this run.
        RunResult r = run("wrkxml", options, "", dir.path());
        // Cleared before the status is looked at: after a failed run both lists are empty instead
        // of holding the lines of the previous score.
        notes.clear();
        facts.clear();
        if (r.status == 0) {
            // EXPECT and not ASSERT, here and below, because GoogleTest's ASSERT macros return
            // without a value and do not compile in a function that returns a RunResult.
            EXPECT_EQ(xmllintSchema(dir / "song.musicxml"), "");
            RunResult read = run("/usr/bin/env", {"python3", dir / "read.py", dir / "song.musicxml"});
            EXPECT_EQ(read.status, 0) << read.err;
            // A note line opens with its part's id, "P1" and so on, and the other lines with a
            // lower-case word, so the first letter is enough to sort them. This depends on wrkxml
            // giving its parts ids that start with "P".
            for (const std::string& line : linesOf(read.out))
                (line.starts_with("P") ? notes : facts).push_back(line);
        }
        return r;
    }

    TempDir dir;
    // In the reader's order, which is that of the score and not of time: part by part, then
    // measure by measure, then voice by voice. A tied note stands once, where it starts, with its
    // whole length.
    std::vector<std::string> notes;
    // The part names come first, since the reader prints them before it walks the measures; clefs,
    // meters, accidentals and uneven measures follow as they are met.
    std::vector<std::string> facts;
};

// Builds a variables record like the default one except for the key at offset 12. Key 3 makes the
// case with flats expect Bb4, Eb4 and Gb4 for keys 70, 63 and 66, where the default key spells 66
// as F#4.
std::string varsWithKey(unsigned key)
{
    std::string body = fixtures::defaultVarsBody();
    body[12] = static_cast<char>(key);
    return body;
}

// Times and lengths are in ticks, 120 to the quarter unless a test passes -d. The length has 16
// bits, so 65,535 ticks is the longest note. The velocity is fixed at 100, as no test here looks
// at it.
Event note(std::uint32_t time, std::uint8_t key, std::uint16_t dur, std::uint8_t channel = 0)
{
    // 0x90 is the MIDI note-on status and the channel fills its low four bits, so a channel must
    // lie from 0 to 15. The cast is needed because | yields an int, which braces refuse to narrow.
    return {time, static_cast<std::uint8_t>(0x90 | channel), key, 100, dur};
}

struct Case {
    const char* what;
    std::string work;
    std::vector<std::string> notes;
    // All that the run must print to stderr, compared exactly. A case that leaves it out demands a
    // silent run.
    std::string err{};
};

// The table is built once, at the first call, and serves several tests. PartsClefsMetersAndNames
// picks entries 7, 9, 11 and the last by position, so a new case belongs after entry 11 and before
// the last one.
const std::vector<Case>& cases()
{
    // Expected values are ticks divided by 120: a length of 150 reads 5/4. In a meter map the
    // third number is the power of two of the beat, so {1, 3, 2} is 3/4 from measure 1 and {1, 5,
    // 5} is 5/32, a measure of 75 ticks or 5/8 quarter. A note that joins a chord takes the
    // chord's start and end: key 67 at tick 480 for 480 joins the chord at 360 that lasts 600, and
    // reads "3 5" instead of "4 4".
    static const std::vector<Case> table = {
        {"a scale",
         WorkBuilder()
             .trackEvents(
                 1, {note(0, 60, 120), note(120, 62, 120), note(240, 64, 120), note(360, 65, 120), note(480, 67, 240)})
             .end()
             .str(),
         {"P1 60 C4 0 1", "P1 62 D4 1 1", "P1 64 E4 2 1", "P1 65 F4 3 1", "P1 67 G4 4 2"}},
        {"chords",
         WorkBuilder()
             .trackEvents(
                 1, {note(0, 60, 240), note(0, 64, 240), note(0, 67, 240), note(240, 62, 240), note(240, 65, 240)})
             .end()
             .str(),
         {"P1 60 C4 0 2", "P1 64 E4 0 2", "P1 67 G4 0 2", "P1 62 D4 2 2", "P1 65 F4 2 2"}},
        {"a note across a barline", WorkBuilder().trackEvents(1, {note(360, 72, 240)}).end().str(), {"P1 72 C5 3 2"}},
        {"a note of five sixteenths",
         WorkBuilder().trackEvents(1, {note(0, 60, 150), note(150, 62, 90)}).end().str(),
         {"P1 60 C4 0 5/4", "P1 62 D4 5/4 3/4"}},
        {"triplets",
         WorkBuilder()
             .trackEvents(1, {note(0, 60, 40), note(40, 62, 40), note(80, 64, 40), note(120, 65, 360)})
             .end()
             .str(),
         {"P1 60 C4 0 1/3", "P1 62 D4 1/3 1/3", "P1 64 E4 2/3 1/3", "P1 65 F4 1 3"}},
        {"two voices",
         WorkBuilder()
             .trackEvents(1, {note(0, 60, 480), note(0, 67, 120), note(120, 69, 120), note(240, 71, 240)})
             .end()
             .str(),
         {"P1 67 G4 0 1", "P1 69 A4 1 1", "P1 71 B4 2 2", "P1 60 C4 0 4"}},
        {"a fifth voice joins the latest chord",
         WorkBuilder()
             .trackEvents(
                 1, {note(0, 60, 960), note(120, 62, 840), note(240, 64, 720), note(360, 65, 600), note(480, 67, 480)})
             .end()
             .str(),
         {"P1 60 C4 0 8", "P1 62 D4 1 7", "P1 64 E4 2 6", "P1 65 F4 3 5", "P1 67 G4 3 5"},
         "wrkxml: 1 note joined a chord to fit four voices\n"},
        {"a meter change",
         WorkBuilder()
             .meterMap({{1, 3, 2}, {3, 6, 3}})
             .trackEvents(1, {note(0, 60, 360), note(720, 62, 360)})
             .end()
             .str(),
         {"P1 60 C4 0 3", "P1 62 D4 6 3"}},
        {"a key with flats",
         WorkBuilder()
             .vars(varsWithKey(3))
             .trackEvents(1, {note(0, 70, 120), note(120, 63, 120), note(240, 66, 120), note(360, 64, 120)})
             .end()
             .str(),
         {"P1 70 Bb4 0 1", "P1 63 Eb4 1 1", "P1 66 Gb4 2 1", "P1 64 E4 3 1"}},
        {"a drum part",
         WorkBuilder().trackEvents(1, {note(0, 36, 60, 9), note(0, 42, 60, 9), note(120, 38, 60, 9)}).end().str(),
         {"P1 36 x 0 1/2", "P1 42 x 0 1/2", "P1 38 x 1 1/2"}},
        {"an empty track has no part",
         WorkBuilder().trackEvents(1, {{0, 0xC0, 5, 0, 0}}).trackEvents(2, {note(0, 48, 480)}).end().str(),
         {"P1 48 C3 0 4"},
         "wrkxml: 1 event that is no note left out\n"},
        {"names with markup characters",
         WorkBuilder().trackStats(1, "<A & \"B\">", "", 0, 0, 0, 0, 0).trackEvents(1, {note(0, 60, 120)}).end().str(),
         {"P1 60 C4 0 1"}},
        {"notes out of time order across a meter change",
         WorkBuilder()
             .meterMap({{1, 3, 2}, {3, 6, 3}})
             .trackEvents(1, {note(720, 62, 360), note(0, 60, 360), note(360, 64, 240)})
             .end()
             .str(),
         {"P1 60 C4 0 3", "P1 64 E4 3 2", "P1 62 D4 6 3"}},
        {"a measure of an odd number of 32nds ends in binary values",
         WorkBuilder().meterMap({{1, 5, 5}}).trackEvents(1, {note(0, 60, 75), note(75, 62, 30)}).end().str(),
         {"P1 60 C4 0 5/8", "P1 62 D4 5/8 1/4"}},
        {"triplets in a part whose notes lie far apart",
         WorkBuilder()
             .trackEvents(
                 1, {note(0, 60, 40), note(40, 62, 40), note(80, 64, 40), note(120, 65, 360), note(960'000, 67, 120)})
             .end()
             .str(),
         {"P1 60 C4 0 1/3", "P1 62 D4 1/3 1/3", "P1 64 E4 2/3 1/3", "P1 65 F4 1 3", "P1 67 G4 8000 1"}},
        {"a note of a key above 127 is left out and does not end the score",
         WorkBuilder().trackEvents(1, {note(1920, 62, 480), note(0, 200, 9600)}).end().str(),
         {"P1 62 D4 16 4"},
         "wrkxml: 1 note of a key below 12 or above 127 left out\n"},
        {"a track that ends early ends before another's note, not its note of a key above 127",
         WorkBuilder()
             .trackEvents(1, {note(1920, 62, 480)})
             .trackEvents(2, {note(0, 64, 480), note(0, 200, 9600)})
             .end()
             .str(),
         {"P1 62 D4 16 4", "P2 64 E4 0 4"},
         "wrkxml: 1 note of a key below 12 or above 127 left out\n"},
        {"a note too short for its grid at a measure's last sixteenth ends at the barline",
         WorkBuilder().meterMap({{1, 5, 5}}).trackEvents(1, {note(60, 60, 1)}).end().str(),
         {"P1 60 C4 1/2 1/8"}},
        {"a fifth voice's key below the latest chord's joins it in order",
         WorkBuilder()
             .trackEvents(
                 1, {note(0, 60, 960), note(120, 62, 840), note(240, 64, 720), note(360, 65, 600), note(480, 55, 480)})
             .end()
             .str(),
         {"P1 60 C4 0 8", "P1 62 D4 1 7", "P1 64 E4 2 6", "P1 55 G3 3 5", "P1 65 F4 3 5"},
         "wrkxml: 1 note joined a chord to fit four voices\n"},
        {"a fifth voice's key that the latest chord holds is left out",
         WorkBuilder()
             .trackEvents(
                 1, {note(0, 60, 960), note(120, 62, 840), note(240, 64, 720), note(360, 65, 600), note(480, 65, 480)})
             .end()
             .str(),
         {"P1 60 C4 0 8", "P1 62 D4 1 7", "P1 64 E4 2 6", "P1 65 F4 3 5"},
         "wrkxml: 1 note left out, its key already in the chord it had to join\n"},
        {"a song without notes rests through one measure", WorkBuilder().meterMap({{1, 3, 2}}).end().str(), {}},
    };
    return table;
}

TEST_F(WrkXml, NotesReadBackExactly)
{
    // EXPECT lets the loop go on after a failure, so one run reports every case that fails, each
    // by its name.
    for (const Case& c : cases()) {
        RunResult r = convert(c.work);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        // The order counts too. In the case of two voices the melody's three notes come before the
        // C4 that starts with the first of them, because the upper voice is written first.
        EXPECT_EQ(notes, c.notes) << c.what;
        // The reader notes where each voice stops, at every backup and at the end of the measure,
        // and prints "uneven" unless all stop at the barline. This catches a missing rest, which
        // the notes alone might not show.
        for (const std::string& fact : facts)
            EXPECT_FALSE(fact.starts_with("uneven")) << c.what << ": " << fact;
    }
}

TEST_F(WrkXml, PartsClefsMetersAndNames)
{
    // Entry 7, the meter change: two measures of 3/4 take six quarters, so the 6/8 begins with
    // measure 3. The reader prints the clefs of an attributes element before its meters, hence the
    // order of the expected lines.
    convert(cases()[7].work);
    EXPECT_EQ(facts, (std::vector<std::string>{"name P1 Track 1", "clef P1 G", "time P1 1 3/4", "time P1 3 6/8"}));
    // Entry 9, the drum part: its notes are on channel 9, counted from 0, which gives the part a
    // percussion clef. With no meter map the meter is 4/4.
    convert(cases()[9].work);
    EXPECT_EQ(facts, (std::vector<std::string>{"name P1 Track 1", "clef P1 percussion", "time P1 1 4/4"}));
    // Entry 11: the XML parser undoes the escapes, so the name must come back exactly as it stood
    // in the work file.
    convert(cases()[11].work);
    EXPECT_EQ(facts, (std::vector<std::string>{"name P1 <A & \"B\">", "clef P1 G", "time P1 1 4/4"}));
    // The last entry, a song without notes, still yields one part with a measure of its meter. Its
    // name is present but empty, so the line ends in the space that the reader prints between
    // fields; a score with no name element at all would read "None".
    convert(cases().back().work);
    EXPECT_EQ(facts, (std::vector<std::string>{"name P1 ", "clef P1 G", "time P1 1 3/4"}));
    // Low notes alone: a bass staff; high and low: two staves.
    convert(WorkBuilder()
                .trackEvents(1, {note(0, 40, 120)})
                .trackEvents(2, {note(0, 40, 120), note(0, 84, 120)})
                .end()
                .str());
    EXPECT_EQ(facts, (std::vector<std::string>{"name P1 Track 1", "name P2 Track 2", "clef P1 F", "time P1 1 4/4",
                                               "clef P2 G", "clef P2 F", "time P2 1 4/4"}));
    // The upper staff is written before the lower, so in P2 key 84 precedes key 40 although both
    // start at 0.
    EXPECT_EQ(notes, (std::vector<std::string>{"P1 40 E2 0 1", "P2 84 C6 0 1", "P2 40 E2 0 1"}));
}

// An accidental holds for the rest of the measure on its staff, in time
// whatever the voice; a note tied over a barline shows none and sets none.
TEST_F(WrkXml, AccidentalsFollowTimeAndTies)
{
    // In the first song the F#4 at quarter 1 needs no sign, because the one at 0 already set it,
    // even if the two stand in different voices. In the second the note from 3 to 5 crosses the
    // barline at 4; its tied half sets nothing, so the new F#4 at 5 shows its sharp again. In the
    // third the natural at 1 also covers the F4 at 2.
    const struct {
        const char* what;
        std::vector<Event> events;
        std::vector<std::string> accidentals;
    } songs[] = {
        {"a later voice's earlier note",
         {note(0, 72, 120), note(0, 66, 240), note(120, 66, 120)},
         {"accidental P1 F#4 0 sharp"}},
        {"a note tied over the barline",
         {note(360, 66, 240), note(600, 66, 120)},
         {"accidental P1 F#4 3 sharp", "accidental P1 F#4 5 sharp"}},
        {"a natural after a sharp",
         {note(0, 66, 120), note(120, 65, 120), note(240, 65, 120)},
         {"accidental P1 F#4 0 sharp", "accidental P1 F4 1 natural"}},
    };
    for (const auto& song : songs) {
        convert(WorkBuilder().trackEvents(1, song.events).end().str());
        std::vector<std::string> accidentals;
        // The names, clefs and meters are dropped and the accidentals stay in the reader's order.
        // The comparison below is of whole lists, so a superfluous accidental fails as well as a
        // missing one.
        std::copy_if(facts.begin(), facts.end(), std::back_inserter(accidentals),
                     [](const std::string& line) { return line.starts_with("accidental"); });
        EXPECT_EQ(accidentals, song.accidentals) << song.what;
    }
}

// A track too long for one record is records of its number in a row: one part.
TEST_F(WrkXml, RecordsOfOneTrackInARowAreOnePart)
{
    // The second record follows the first directly and continues its part. The statistics record
    // breaks the row, so the third event record opens P2 although its track number is 1 again.
    convert(WorkBuilder()
                .trackEvents(1, {note(0, 60, 120)})
                .trackEvents(1, {note(120, 62, 120)})
                .trackStats(1, "", "", 0, 0, 0, 0, 0)
                .trackEvents(1, {note(0, 64, 120)})
                .end()
                .str());
    EXPECT_EQ(notes, (std::vector<std::string>{"P1 60 C4 0 1", "P1 62 D4 1 1", "P2 64 E4 0 1"}));
}

TEST_F(WrkXml, TheGridOption)
{
    // The third note starts at tick 95, off every grid tried here. By default it moves to 80, a
    // triplet's 2/3. With -g 4 the step is 30 ticks and it moves to 90, or 3/4, while the second
    // note, 40 to 80, becomes 30 to 90. With -g 1 the step is 120: the first two both start at 0,
    // and a note whose ends round to the same point still gets one step.
    std::string work = WorkBuilder().trackEvents(1, {note(0, 60, 40), note(40, 62, 40), note(95, 64, 25)}).end().str();
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> notes;
    } grids[] = {
        {{}, {"P1 60 C4 0 1/3", "P1 62 D4 1/3 1/3", "P1 64 E4 2/3 1/3"}},
        {{"-g", "4"}, {"P1 60 C4 0 1/4", "P1 62 D4 1/4 1/2", "P1 64 E4 3/4 1/4"}},
        {{"-g", "1"}, {"P1 60 C4 0 1", "P1 62 D4 0 1", "P1 64 E4 1 1"}},
    };
    for (const auto& g : grids) {
        RunResult r = convert(work, g.options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(notes, g.notes) << g.options.size();
    }
    // Each of these must be refused: 3, though a number between two accepted ones, a zero, a value
    // too large and a word. The message repeats the argument as it was given and ends with the
    // terminal bell, \a.
    for (const char* bad : {"3", "0", "32", "x"}) {
        RunResult r = convert(work, {"-g", bad});
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_EQ(r.err, std::string("ERROR: Invalid grid ") + bad + "\a\n");
    }
}

// MuseScore opens every score without an error, and plays the same notes.
TEST_F(WrkXml, MuseScoreOpensEveryScore)
{
    // The shell's "command -v" succeeds only if the program is on the path. Without it the test is
    // skipped, not failed, so the suite also runs where MuseScore is not installed.
    if (std::system("command -v mscore3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mscore3 is not installed (Debian package musescore3)";
    for (const Case& c : cases()) {
        convert(c.work);
        // The && chain makes the status 0 only if both exports and midicsv succeed. The PDF makes
        // MuseScore lay the score out and the MIDI file makes it play it. The offscreen platform
        // lets Qt run without a display. The output holds MuseScore's messages followed by the
        // lines of midicsv.
        RunResult r = run("/bin/sh",
                          {"-c", "QT_QPA_PLATFORM=offscreen mscore3 -o out.pdf song.musicxml 2>&1 && "
                                 "QT_QPA_PLATFORM=offscreen mscore3 -o out.mid song.musicxml 2>&1 && "
                                 "midicsv out.mid"},
                          "", dir.path());
        EXPECT_EQ(r.status, 0) << c.what << r.out;
        std::vector<std::string> played;
        for (const std::string& line : linesOf(r.out)) {
            // Without its first letter the word matches both "Error" and "error".
            EXPECT_EQ(line.find("rror"), std::string::npos) << c.what << ": " << line;
            std::istringstream fields(line);
            // midicsv writes "track, tick, kind, channel, key, velocity", with a space after each
            // comma that stays in the field, hence " Note_on_c" below. Lines with fewer fields
            // leave the rest empty.
            std::string track, tick, kind, channel, key, velocity;
            std::getline(fields, track, ',');
            std::getline(fields, tick, ',');
            std::getline(fields, kind, ',');
            std::getline(fields, channel, ',');
            std::getline(fields, key, ',');
            std::getline(fields, velocity, ',');
            // The kind is tested first, so std::stoi sees numbers only; it would throw on the
            // empty or textual fields of other lines. A note-on of velocity 0 is a note's end in
            // MIDI and is not counted.
            if (kind == " Note_on_c" && std::stoi(velocity) > 0)
                played.push_back(std::to_string(std::stoi(key)) + "@" + std::to_string(std::stoi(tick)));
        }
        std::vector<std::string> written;
        for (const std::string& n : notes) {
            std::istringstream fields(n);
            std::string part, key, name, start;
            fields >> part >> key >> name >> start;
            std::size_t slash = start.find('/');
            // The exported MIDI file has 480 ticks to the quarter. The reader prints a whole start
            // without a slash and others as a fraction: "5/4" gives 5 * 480 / 4 = 600. Multiplying
            // first keeps "1/3" at 160, where integer division first would give 0.
            long ticks = slash == std::string::npos
                             ? std::stol(start) * 480
                             : std::stol(start.substr(0, slash)) * 480 / std::stol(start.substr(slash + 1));
            written.push_back(key + "@" + std::to_string(ticks));
        }
        // MuseScore's tracks and the score's voices come in different orders, so both lists are
        // sorted as text. Repeated entries remain, so a doubled note would show. Only keys and
        // starts are compared, not lengths.
        std::sort(played.begin(), played.end());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(played, written) << c.what;
    }
}

// At one tick to the quarter a note near the end of the work file's time
// range lies in measure 4,000,000: such a score is refused, not written.
TEST_F(WrkXml, AScoreOfTooManyMeasuresIsRefused)
{
    // The old content shows whether a refused run touches its output. convert() cannot be used
    // here, as it deletes the score first.
    writeFile(dir / "song.musicxml", "kept");
    // Tick 16,000,000 at one tick to the quarter is 4,000,000 full measures of 4/4, so the note
    // lies in the next one and the message counts 4,000,001.
    writeFile(dir / "song.wrk", WorkBuilder().trackEvents(1, {note(16'000'000, 60, 1)}).end().str());
    RunResult r = run("wrkxml", {"-d", "1", "song.wrk", "song.musicxml"}, "", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: The score of song.wrk would take 4000001 measures; it may take 100000\a\n");
    EXPECT_EQ(readFile(dir / "song.musicxml"), "kept");
    // The last measure that may be written: measure 100,000 begins at tick 399,996.
    writeFile(dir / "song.wrk", WorkBuilder().trackEvents(1, {note(399'996, 60, 1)}).end().str());
    // 399,996 / 4 is 99,999 measures before the note, so the score takes exactly the 100,000
    // allowed: the limit itself is still accepted.
    r = run("wrkxml", {"-d", "1", "song.wrk", "song.musicxml"}, "", dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(WrkXml, ACutFileLeavesNoScore)
{
    std::string work = WorkBuilder().trackEvents(1, {note(0, 60, 120)}).end().str();
    // Only the last byte is missing and the note's own record is whole, yet the run must fail.
    // Since convert() deletes any old score before the run, a file found below could only come
    // from this run.
    RunResult r = convert(work.substr(0, work.size() - 1));
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fileExists(dir / "song.musicxml"));
}

}  // namespace
