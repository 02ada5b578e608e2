// wrkroll: the picture of small work files read back element by element (the
// notes' rectangles by position, size, colour and opacity; the barlines,
// measure numbers, octaves and tempi), every picture also parsed by xmllint
// and rendered by rsvg-convert; its options and failures.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <tuple>
#include <unistd.h>

#include "fixtures/work.hpp"
#include "support/run.hpp"

using namespace fixtures;
using namespace testsupport;

namespace {

// One element of a picture: its attributes, its text, and the class and fill
// of the group it stands in.
struct Element {
    std::string name;
    std::map<std::string, std::string> attrs;
    std::string text;
    std::string groupClass;
    std::string groupFill;

    std::string at(const std::string& key) const
    {
        auto found = attrs.find(key);
        return found == attrs.end() ? "" : found->second;
    }
};

// The elements of a well-formed SVG text in document order (xmllint checks
// well-formedness separately; this reads only what the tests look at).
std::vector<Element> elementsOf(const std::string& svg)
{
    std::vector<Element> elements;
    std::vector<std::size_t> open;
    for (std::size_t p = svg.find('<'); p != std::string::npos; p = svg.find('<', p)) {
        if (!open.empty()) {
            std::size_t from = svg.rfind('>', p);
            elements[open.back()].text += svg.substr(from + 1, p - from - 1);
        }
        std::size_t end = svg.find('>', p);
        std::string tag = svg.substr(p + 1, end - p - 1);
        p = end + 1;
        if (tag[0] == '?' || tag[0] == '!')
            continue;
        if (tag[0] == '/') {
            open.pop_back();
            continue;
        }
        bool empty = tag.back() == '/';
        if (empty)
            tag.pop_back();
        Element e;
        std::istringstream words(tag);
        words >> e.name;
        for (std::size_t k = tag.find('='); k != std::string::npos; k = tag.find('=', k + 1)) {
            std::size_t nameStart = tag.rfind(' ', k) + 1;
            std::size_t valueEnd = tag.find('"', k + 2);
            e.attrs[tag.substr(nameStart, k - nameStart)] = tag.substr(k + 2, valueEnd - k - 2);
            k = valueEnd;
        }
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            if (elements[*it].name == "g") {
                e.groupClass = elements[*it].at("class");
                e.groupFill = elements[*it].at("fill");
                break;
            }
        elements.push_back(e);
        if (!empty)
            open.push_back(elements.size() - 1);
    }
    return elements;
}

// A note's rectangle as the picture gives it.
struct Rect {
    std::string x, y, width, height, fill, opacity;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "{" << r.x << " " << r.y << " " << r.width << " " << r.height << " " << r.fill << " " << r.opacity
              << "}";
}

std::vector<Rect> notesOf(const std::vector<Element>& elements)
{
    std::vector<Rect> notes;
    for (const Element& e : elements)
        if (e.name == "rect" && e.groupClass == "track")
            notes.push_back({e.at("x"), e.at("y"), e.at("width"), e.at("height"), e.groupFill, e.at("opacity")});
    return notes;
}

// The texts of the group of that class, in order.
std::vector<std::string> textsIn(const std::vector<Element>& elements, const std::string& groupClass)
{
    std::vector<std::string> texts;
    for (const Element& e : elements)
        if (e.name == "text" && e.groupClass == groupClass)
            texts.push_back(e.at("x") + " " + e.text);
    return texts;
}

// The x of every barline, from the paths' "M<x> <top>v<height>" moves.
std::vector<double> barlinesOf(const std::vector<Element>& elements, std::string* spans = nullptr)
{
    std::vector<double> xs;
    for (const Element& e : elements) {
        if (e.name != "path" || e.at("class") != "barlines")
            continue;
        std::istringstream d(e.at("d"));
        char move, down;
        double x, top, height;
        while (d >> move >> x >> top >> down >> height) {
            xs.push_back(x);
            if (spans)
                *spans = std::to_string(top) + " " + std::to_string(height);
        }
    }
    return xs;
}

const std::string kRed = "#e6194b", kGreen = "#3cb44b", kBlue = "#4363d8";

// What the independent readers say of a picture: xmllint's and rsvg-convert's errors.
std::string independentReaders(const std::string& svg, bool render = true)
{
    RunResult lint = run("/bin/sh", {"-c", "xmllint --noout \"$0\" 2>&1", svg});
    std::string said = lint.status == 0 ? "" : "xmllint: " + lint.out;
    if (render) {
        RunResult png = run("/bin/sh", {"-c", "rsvg-convert -o \"$0.png\" \"$0\" 2>&1", svg});
        if (png.status != 0 || !fileExists(svg + ".png"))
            said += "rsvg-convert: " + png.out;
    }
    return said;
}

class WrkRoll : public ::testing::Test {
protected:
    // Draws a work file given as bytes with the options; the picture comes back in `svg`.
    RunResult draw(const std::string& work, std::vector<std::string> options = {})
    {
        writeFile(dir / "song.wrk", work);
        options.push_back("song.wrk");
        options.push_back("song.svg");
        RunResult r = run("wrkroll", options, "", dir.path());
        svg = readFile(dir / "song.svg");
        elements = elementsOf(svg);
        return r;
    }

    TempDir dir;
    std::string svg;
    std::vector<Element> elements;
};

Event note(std::uint32_t time, unsigned key, unsigned velocity, unsigned dur, unsigned channel = 0)
{
    return {time, static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key),
            static_cast<std::uint8_t>(velocity), static_cast<std::uint16_t>(dur)};
}

// At the defaults (24 pixels a quarter, 120 ticks a quarter) a tick is a
// fifth of a pixel; the roll starts at x 40 and y 60, six pixels a row, with
// two free rows above the highest key.
TEST_F(WrkRoll, NotesAreRectanglesByTimeKeyTrackAndVelocity)
{
    std::string name17;
    WorkBuilder seventeen;
    for (unsigned t = 0; t < 17; ++t)
        seventeen.trackEvents(t, {note(t * 120, 60, 127, 120)});
    std::vector<Rect> seventeenRects;
    for (unsigned t = 0; t < 17; ++t) {
        const char* colours[] = {"#e6194b", "#3cb44b", "#4363d8", "#f58231", "#911eb4", "#42d4f4",
                                 "#f032e6", "#469990", "#9a6324", "#800000", "#808000", "#000075",
                                 "#808080", "#ffe119", "#bfef45", "#000000", "#e6194b"};
        seventeenRects.push_back({std::to_string(40 + t * 24), "72", "24", "6", colours[t], "1"});
    }
    const struct {
        const char* what;
        std::string work;
        std::vector<Rect> rects;
    } cases[] = {
        {"a chord",
         WorkBuilder()
             .trackEvents(0, {note(0, 60, 100, 120), note(0, 64, 100, 120), note(0, 67, 100, 120)})
             .end()
             .str(),
         {{"40", "114", "24", "6", kRed, "0.839"},
          {"40", "90", "24", "6", kRed, "0.839"},
          {"40", "72", "24", "6", kRed, "0.839"}}},
        {"overlapping notes of one key, kept as stored",
         WorkBuilder().trackEvents(3, {note(120, 62, 64, 240, 5), note(0, 62, 64, 240, 5)}).end().str(),
         {{"64", "72", "48", "6", kRed, "0.625"}, {"40", "72", "48", "6", kRed, "0.625"}}},
        {"the whole key range",
         WorkBuilder().trackEvents(0, {note(0, 0, 1, 5), note(5, 255, 1, 5)}).end().str(),
         {{"40", "1602", "1", "6", kRed, "0.25"}, {"41", "72", "1", "6", kRed, "0.25"}}},
        {"velocity ends",
         WorkBuilder()
             .trackEvents(0, {note(0, 60, 0, 120), note(0, 60, 1, 120), note(0, 60, 2, 120), note(0, 60, 126, 120),
                              note(0, 60, 127, 120), note(0, 60, 255, 120)})
             .end()
             .str(),
         {{"40", "72", "24", "6", kRed, "0.25"},
          {"40", "72", "24", "6", kRed, "0.25"},
          {"40", "72", "24", "6", kRed, "0.256"},
          {"40", "72", "24", "6", kRed, "0.994"},
          {"40", "72", "24", "6", kRed, "1"},
          {"40", "72", "24", "6", kRed, "1"}}},
        {"fractions of a pixel, and a note of no length is a pixel wide",
         WorkBuilder()
             .trackEvents(0, {note(1, 60, 127, 7), note(3, 60, 127, 0), note(4000000, 60, 127, 2)})
             .end()
             .str(),
         {{"40.2", "72", "1.4", "6", kRed, "1"},
          {"40.6", "72", "1", "6", kRed, "1"},
          {"800040", "72", "1", "6", kRed, "1"}}},
        {"several tracks, two records in a row of one of them, and events that are no notes",
         WorkBuilder()
             .trackEvents(1, {{0, 0xB0, 7, 100, 0}, note(0, 48, 127, 60), {10, 0xC0, 5, 0, 0}, {20, 0x80, 60, 64, 30}})
             .trackEvents(1, {note(60, 50, 127, 60), {0, 0xF0, 0x90, 60, 100}})
             .trackEvents(9, {note(120, 49, 127, 60, 15)})
             .end()
             .str(),
         {{"40", "84", "12", "6", kRed, "1"},
          {"52", "72", "12", "6", kRed, "1"},
          {"64", "78", "12", "6", kGreen, "1"}}},
        {"the 17th track has the first track's colour", seventeen.end().str(), seventeenRects},
    };
    for (const auto& c : cases) {
        RunResult r = draw(c.work);
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(notesOf(elements), c.rects) << c.what;
        // One picture is 800,000 pixels wide: too wide to render.
        EXPECT_EQ(independentReaders(dir / "song.svg", c.rects.size() < 3 || c.rects[2].x != "800040"), "") << c.what;
    }
}

TEST_F(WrkRoll, TheSizeFollowsTheKeyRangeAndTheEndOfTheLastNote)
{
    // Keys 50 to 70: 21 rows and two free rows on each side, 150 pixels; the
    // last note ends at tick 1000, 200 pixels; the longest legend line is shorter.
    RunResult r = draw(WorkBuilder().trackEvents(0, {note(900, 50, 100, 100), note(0, 70, 100, 10)}).end().str());
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements[0].name, "svg");
    // 40 + 200 + 24 wide; 60 + 150, a gap of 20, one legend row of 16 and 8 below.
    EXPECT_EQ(elements[0].at("width"), "264");
    EXPECT_EQ(elements[0].at("height"), "254");
    EXPECT_EQ(elements[0].at("viewBox"), "0 0 264 254");
    std::string spans;
    barlinesOf(elements, &spans);
    EXPECT_EQ(spans, std::to_string(60.0) + " " + std::to_string(150.0));
}

TEST_F(WrkRoll, BarlinesMeasureNumbersOctavesAndTempi)
{
    // 3/4 from measure 1 (360 ticks, 72 pixels), 5/8 from measure 3 (300
    // ticks, 60 pixels); the last note ends at tick 2400, pixel 480.
    std::string work = WorkBuilder()
                           .meterMap({{3, 5, 3}, {0, 3, 2}})
                           .tempoMap({{480, 96}, {0, 120}, {100, 0}, {2401, 60}})
                           .trackEvents(0, {note(0, 59, 100, 2000), note(2000, 73, 100, 400)})
                           .end()
                           .str();
    RunResult r = draw(work);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(barlinesOf(elements), (std::vector<double>{112, 184, 244, 304, 364, 424, 484}));
    EXPECT_EQ(textsIn(elements, "measure-numbers"), (std::vector<std::string>{"42 1", "306 5"}));
    // Keys 57 to 75 are drawn: C4 (key 60) and C5 (key 72), named left of the roll.
    EXPECT_EQ(textsIn(elements, "octave-names"), (std::vector<std::string>{"36 C4", "36 C5"}));
    std::vector<std::string> octaveLines;
    for (const Element& e : elements)
        if (e.name == "line" && e.groupClass == "octaves")
            octaveLines.push_back(e.at("x1") + "-" + e.at("x2") + " " + e.at("y1") + " " + e.at("y2"));
    EXPECT_EQ(octaveLines, (std::vector<std::string>{"40-520 153 153", "40-520 81 81"}));
    // Tempo 0 says no tempo; tick 2401 lies beyond the roll.
    EXPECT_EQ(textsIn(elements, "tempi"), (std::vector<std::string>{"40 \xE2\x99\xA9=120", "136 \xE2\x99\xA9=96"}));
    EXPECT_EQ(independentReaders(dir / "song.svg"), "");

    // A picture of a song of 4/4 ends on a barline, and the numbers run 1, 5, 9.
    r = draw(WorkBuilder().trackEvents(0, {note(0, 60, 100, 480 * 9)}).end().str());
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(barlinesOf(elements).size(), 9u);
    EXPECT_EQ(barlinesOf(elements).back(), 40 + 9 * 96);
    EXPECT_EQ(textsIn(elements, "measure-numbers"), (std::vector<std::string>{"42 1", "426 5", "810 9"}));
}

// A track too long for one record is stored as records of its number in a
// row: one legend row. Any record between them parts them.
TEST_F(WrkRoll, RecordsOfOneTrackInARowAreOneLegendRow)
{
    std::string work = WorkBuilder()
                           .trackEvents(5, {note(0, 60, 100, 120)})
                           .trackEvents(5, {note(120, 62, 100, 120), note(240, 64, 100, 120)})
                           .trackEvents(5, {})
                           .trackStats(5, "Tune", "", 0, 0, 0, 0, 0)
                           .trackEvents(5, {note(0, 67, 100, 120)})
                           .trackEvents(6, {note(0, 48, 100, 120)})
                           .trackEvents(5, {note(0, 69, 100, 120)})
                           .end()
                           .str();
    RunResult r = draw(work);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(textsIn(elements, "legend"),
              (std::vector<std::string>{"26 Track 5: Tune (3 notes)", "26 Track 5: Tune (1 note)",
                                        "26 Track 6 (1 note)", "26 Track 5: Tune (1 note)"}));
    std::vector<std::string> fills;
    for (const Rect& rect : notesOf(elements))
        fills.push_back(rect.fill);
    EXPECT_EQ(fills, (std::vector<std::string>{kRed, kRed, kRed, kGreen, kBlue, "#f58231"}));
}

TEST_F(WrkRoll, TheLegendNamesEveryTrackEventsRecord)
{
    std::string longName = "<Bass & \"Lead\"> 'A' " + std::string(170, 'x') + "\xE9\x01\x7F";
    std::string work = WorkBuilder()
                           .trackStats(2, "Old name", "", 0, 0, 0, 0, 0)
                           .trackEvents(2, {note(0, 60, 100, 120)})
                           .trackEvents(4, {{0, 0xB0, 7, 100, 0}})
                           .trackEvents(2, {note(0, 62, 100, 120), note(120, 62, 100, 120)})
                           .trackStats(2, longName, "second name", 0, 0, 0, 0, 0)
                           .trackStats(4, "", "", 0, 0, 0, 0, 0)
                           .end()
                           .str();
    RunResult r = draw(work);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string shown =
        "Track 2: &lt;Bass &amp; &quot;Lead&quot;&gt; &apos;A&apos; " + std::string(170, 'x') + "\xC3\xA9?\x7F";
    EXPECT_EQ(
        textsIn(elements, "legend"),
        (std::vector<std::string>{"26 " + shown + " (1 note)", "26 Track 4 (0 notes)", "26 " + shown + " (2 notes)"}));
    std::vector<std::string> swatches;
    for (const Element& e : elements)
        if (e.name == "rect" && e.groupClass == "legend")
            swatches.push_back(e.at("y") + " " + e.at("fill"));
    // Keys 58 to 64 drawn: 7 rows end the roll at 102; the legend begins 20 below.
    EXPECT_EQ(swatches, (std::vector<std::string>{"122 " + kRed, "138 " + kGreen, "154 " + kBlue}));
    // The track without notes has its group, empty; the picture is as wide as its longest line.
    std::size_t groups = 0;
    for (const Element& e : elements)
        groups += e.name == "g" && e.at("class") == "track";
    EXPECT_EQ(groups, 3u);
    // 212 characters in "Track 2: ... (2 notes)", 7 pixels each, after 26 and before 8.
    EXPECT_EQ(elements[0].at("width"), "1518");
    EXPECT_EQ(independentReaders(dir / "song.svg"), "");
}

TEST_F(WrkRoll, ASongWithoutNotesSaysSo)
{
    std::string work = WorkBuilder()
                           .tempoMap({{0, 120}})
                           .trackStats(0, "Drums", "", 9, 0, 0, 0, 1)
                           .trackEvents(0, {{0, 0xC9, 1, 0, 0}})
                           .end()
                           .str();
    RunResult r = draw(work);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> texts;
    for (const Element& e : elements)
        if (e.name == "text")
            texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"song.wrk", "no notes", "Track 0: Drums (0 notes)"}));
    EXPECT_TRUE(barlinesOf(elements).empty());
    EXPECT_EQ(independentReaders(dir / "song.svg"), "");

    r = draw(WorkBuilder().end().str());
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(svg.find(">no notes</text>"), std::string::npos);
    EXPECT_EQ(independentReaders(dir / "song.svg"), "");
}

TEST_F(WrkRoll, TheTitleIsTheWorkFileAsNamed)
{
    std::string name = "Canci\xC3\xB3n & <\xE9>";
    writeFile(dir / (name + ".WRK"), WorkBuilder().trackEvents(0, {note(0, 60, 100, 120)}).end().str());
    RunResult r = run("wrkroll", {name, "out"}, "", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Element> e = elementsOf(readFile(dir / "out.SVG"));
    std::string shown = "Canci\xC3\xB3n &amp; &lt;\xC3\xA9&gt;.WRK";
    ASSERT_GE(e.size(), 5u);
    EXPECT_EQ(e[1].name, "title");
    EXPECT_EQ(e[1].text, shown);
    EXPECT_EQ(e[3].at("class"), "title");
    EXPECT_EQ(e[3].text, shown);
    EXPECT_EQ(independentReaders(dir / "out.SVG"), "");
}

TEST_F(WrkRoll, TheOptionsSetTheScale)
{
    std::string work = WorkBuilder().trackEvents(0, {note(96, 60, 127, 96)}).end().str();
    const struct {
        std::vector<std::string> options;
        Rect rect;
    } cases[] = {
        {{}, {"59.2", "72", "19.2", "6", kRed, "1"}},
        {{"-q", "48", "-d", "96"}, {"88", "72", "48", "6", kRed, "1"}},
        {{"-d", "96", "-q", "48"}, {"88", "72", "48", "6", kRed, "1"}},
        {{"-d", "1", "-d", "32767", "-q", "1000"}, {"42.93", "72", "2.93", "6", kRed, "1"}},
        {{"-q", "1", "-d", "00096", "--"}, {"41", "72", "1", "6", kRed, "1"}},
    };
    for (const auto& c : cases) {
        RunResult r = draw(work, c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(notesOf(elements), std::vector<Rect>{c.rect}) << c.options.size();
    }
    // "--" ends the options: a name may begin with '-'.
    writeFile(dir / "-q.WRK", work);
    RunResult r = run("wrkroll", {"-q", "48", "--", "-q", "dash"}, "", dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fileExists(dir / "dash.SVG"));
    // Options before one name: the picture's name is asked for, showing the whole default path.
    r = run("wrkroll", {"-d", "96", "song.wrk"}, "\n", dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "TARGET Picture File [song.SVG]: ");
    EXPECT_EQ(notesOf(elementsOf(readFile(dir / "song.SVG"))), (std::vector<Rect>{{"64", "72", "24", "6", kRed, "1"}}));
}

TEST_F(WrkRoll, BadOptionsAreRefusedBeforeAnythingElse)
{
    writeFile(dir / "song.wrk", WorkBuilder().end().str());
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"-q", "0", "song.wrk", "a.svg"}, "ERROR: Invalid pixels 0\a\n"},
        {{"-q", "1001", "song.wrk", "a.svg"}, "ERROR: Invalid pixels 1001\a\n"},
        {{"-q", "2x", "song.wrk", "a.svg"}, "ERROR: Invalid pixels 2x\a\n"},
        {{"-q", "+5", "song.wrk", "a.svg"}, "ERROR: Invalid pixels +5\a\n"},
        {{"-d", "24", "-q"}, "ERROR: Invalid pixels \a\n"},
        {{"-d", "32768", "song.wrk", "a.svg"}, "ERROR: Invalid division 32768\a\n"},
        {{"-d", "-5", "song.wrk", "a.svg"}, "ERROR: Invalid division -5\a\n"},
        {{"-d", "99999999999999999999", "song.wrk"}, "ERROR: Invalid division 99999999999999999999\a\n"},
        {{"-d", "song.wrk", "a.svg"}, "ERROR: Invalid division song.wrk\a\n"},
        {{"-d", ""}, "ERROR: Invalid division \a\n"},
        {{"-x", "song.wrk", "a.svg"}, "ERROR: Unknown option -x\a\n"},
        {{"-q", "10", "-help"}, "ERROR: Unknown option -help\a\n"},
        {{"-q0"}, "ERROR: Invalid pixels 0\a\n"},
    };
    for (const auto& c : cases) {
        RunResult r = run("wrkroll", c.args, "", dir.path());
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fileExists(dir / "a.svg")) << c.err;
    }
}

// Files that cannot be opened and a target that is the source are the
// converters' shared cases; these failures come later in the run.
TEST_F(WrkRoll, FailuresEndInTheConvertersWords)
{
    std::string song = WorkBuilder().trackEvents(0, {note(0, 60, 100, 120)}).end().str();
    const struct {
        const char* what;
        std::string work;
        std::string target;
        const char* out;  // the end of standard output
        const char* err;
    } cases[] = {
        {"not a work file", std::string("QUIMBALB\x1A\x00\x02", 11), "song.svg", "",
         "ERROR: Not a Quimbala 2.0 file \a\n"},
        {"no end record", song.substr(0, song.size() - 1), "song.svg",
         "Unexpected end-of-file or read error!\n Aborted.", ""},
        {"a record cut short", song.substr(0, 24), "song.svg", "Unexpected end-of-file or read error!\n Aborted.", ""},
        {"a full disk", song, "full.svg", "", "ERROR: Cannot write SVG file full.svg\a\n"},
    };
    ASSERT_EQ(::symlink("/dev/full", (dir / "full.svg").c_str()), 0);
    for (const auto& c : cases) {
        writeFile(dir / "song.wrk", c.work);
        RunResult r = run("wrkroll", {"song.wrk", c.target}, "", dir.path());
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        std::string end = c.out;
        EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), end.size())), end) << c.what;
        if (!end.empty()) {
            EXPECT_FALSE(fileExists(dir / "song.svg")) << c.what;
        }
    }
}

TEST_F(WrkRoll, UnknownRecordsAreToldOnceAndTheRestPassedOver)
{
    std::string work = WorkBuilder()
                           .record(77, "xyz")
                           .vars(defaultVarsBody())
                           .sysex(1, 1, "Reset", "\xF0\xF7")
                           .record(7, "region")
                           .record(8, "comment")
                           .record(9, "offsets")
                           .trackEvents(0, {note(0, 60, 100, 120)})
                           .end()
                           .str();
    RunResult r = draw(work);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(r.out.find("Unknown")), "Unknown record type 77, skipping...\n");
    EXPECT_EQ(notesOf(elements).size(), 1u);
}

TEST_F(WrkRoll, ASourceFromAPipeIsReadTwice)
{
    std::string work =
        WorkBuilder().trackEvents(0, {note(0, 60, 100, 120)}).trackStats(0, "Late", "", 0, 0, 0, 0, 0).end().str();
    writeFile(dir / "song.wrk", work);
    RunResult r =
        run("/bin/sh",
            {"-c", "ln -s /dev/stdin pipe.WRK && cat song.wrk | \"$0\" pipe.WRK piped.svg", programPath("wrkroll")}, "",
            dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Element> e = elementsOf(readFile(dir / "piped.svg"));
    EXPECT_EQ(notesOf(e), (std::vector<Rect>{{"40", "72", "24", "6", kRed, "0.839"}}));
    EXPECT_EQ(textsIn(e, "legend"), std::vector<std::string>{"26 Track 0: Late (1 note)"});
}

// A small file may ask for an endless picture: a note at the last tick at a
// thousand pixels for every tick, under a meter of 1/32, eight measures a
// tick. The roll is drawn a million pixels wide, said so on standard error,
// and no barlines or numbers closer than they can be told apart.
TEST_F(WrkRoll, AnEndlessPictureIsDrawnSmaller)
{
    std::string work = WorkBuilder().meterMap({{1, 1, 5}}).trackEvents(0, {note(16777215, 60, 100, 0)}).end().str();
    RunResult r = draw(work, {"-q", "1000", "-d", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "wrkroll: the roll would be 16777215000 pixels wide, more than 1000000: drawn at 0.05 pixels per "
                     "quarter note\n");
    EXPECT_EQ(elements[0].at("width"), "1000065");
    EXPECT_EQ(notesOf(elements), (std::vector<Rect>{{"1000040", "72", "1", "6", kRed, "0.839"}}));
    std::vector<double> barlines = barlinesOf(elements);
    ASSERT_GT(barlines.size(), 100000u);
    EXPECT_LE(barlines.size(), 500001u);
    for (std::size_t k = 1; k < barlines.size(); ++k)
        ASSERT_GE(barlines[k] - barlines[k - 1], 2.0) << k;
    EXPECT_LE(barlines.back(), 1000040);
    std::vector<std::string> numbers = textsIn(elements, "measure-numbers");
    ASSERT_GT(numbers.size(), 1000u);
    for (std::size_t k = 1; k < numbers.size(); ++k) {
        double x0 = std::stod(numbers[k - 1]), x1 = std::stod(numbers[k]);
        double digits = static_cast<double>(numbers[k - 1].size() - numbers[k - 1].find(' ') - 1);
        ASSERT_GE(x1 - x0, 6.0 * digits + 4) << numbers[k - 1] << " | " << numbers[k];
        ASSERT_EQ(std::stoul(numbers[k].substr(numbers[k].find(' ') + 1)) % 4, 1u) << numbers[k];
    }
    EXPECT_EQ(independentReaders(dir / "song.svg", false), "");

    // At the default scale the same meter leaves every barline in (3 pixels a measure).
    r = draw(WorkBuilder().meterMap({{1, 1, 5}}).trackEvents(0, {note(0, 60, 100, 150)}).end().str());
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(barlinesOf(elements), (std::vector<double>{43, 46, 49, 52, 55, 58, 61, 64, 67, 70}));
}

}  // namespace
