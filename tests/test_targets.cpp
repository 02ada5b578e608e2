// What the converters do with the file they are to replace: a failed or
// interrupted run leaves it byte for byte as it was, with its permission bits
// and no temporary file beside it; a complete run replaces it, a link staying
// a link; and the names a user types find their files.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/outcome.hpp"
#include "support/run.hpp"
#include "support/terminal.hpp"
#include "support/workbuilder.hpp"

using namespace testsupport;

namespace {

// A work file of one selected track with `notes` notes.
std::string workFile(unsigned notes)
{
    // Note k starts at tick 10k and lasts 10 ticks, so the notes follow one another without a gap.
    // The keys run from 40 to 79 and then start over, which keeps them valid MIDI keys for any
    // count.
    std::vector<Event> events;
    for (unsigned k = 0; k < notes; ++k)
        events.push_back({k * 10, 0x90, static_cast<std::uint8_t>(40 + k % 40), 100, 10});
    return WorkBuilder().trackStats(0, "Lead", "", 0, 0, 0, 0, 1).trackEvents(0, events).end().str();
}

// The same song as an ASCII file.
std::string asciiFile(unsigned notes)
{
    // The count on its own line must equal the number of N lines the loop below adds. This track
    // line turns into the same track record as the one in workFile, as
    // APartialWorkFileReplacesTheTargetOnlyWithARecord checks.
    std::string text = "[TRACK]\n0 \"Lead\" \"\" 1 0 0 0 0 0 *\n[STREAM]\n0\n" + std::to_string(notes) + "\n";
    for (unsigned k = 0; k < notes; ++k)
        text += "0 " + std::to_string(k * 10) + " N " + std::to_string(40 + k % 40) + " 100 10\n";
    return text + "[END]\n";
}

// One row of the table below: what a test has to know to drive a converter without naming it.
struct Converter {
    const char* program;
    const char* sourceExt;  // lower case
    const char* targetExt;
    const char* sourceKind;  // as the line at the end of the input names it
    // A function rather than fixed text, so that a test can choose the size: 3 notes for a plain
    // run, 500 or 2000 where the run must break off in the middle.
    std::string (*source)(unsigned notes);
    const char* answers;  // standard input after the names: the clef keys
    bool readsWorkFiles;
};

// The program names also become the suffixes of the test names, so a new row needs a name of its
// own made of letters, digits or underscores.
const Converter kConverters[] = {
    {"wrkexport", ".wrk", ".asc", "work file", workFile, "", true},
    {"wrkimport", ".asc", ".wrk", "ASCII file", asciiFile, "", false},
    {"wrkcopyist", ".wrk", ".str", "work file", workFile, "tttt", true},
};

// Text that no converter puts out, so a comparison with it tells an untouched target from a
// written one.
const std::string kKept = "the bytes of the file that was there\n";
// Not the 0644 a new file gets under the common umask 022, so a target that was created afresh
// instead of keeping its mode shows up.
constexpr mode_t kKeptMode = 0640;

// Each test starts with an empty folder of its own and runs the converter inside it, so source()
// and target() can be bare names.
class Targets : public ::testing::TestWithParam<Converter> {
protected:
    std::string source() const { return std::string("song") + GetParam().sourceExt; }
    std::string target() const { return std::string("out") + GetParam().targetExt; }

    // The mode is set by chmod because the umask has no effect on it, while it would change the
    // mode of a newly created file.
    void keepTarget()
    {
        writeFile(*home / target(), kKept);
        ::chmod((*home / target()).c_str(), kKeptMode);
    }

    // Empty answers stand for the converter's own, so this helper cannot run one with an empty
    // standard input.
    RunResult convert(const std::string& answers = "")
    {
        return run(GetParam().program, {source(), target()}, answers.empty() ? GetParam().answers : answers,
                   home->path());
    }

    // The names in the folder.
    std::set<std::string> folder(const std::string& path = "") const
    {
        // Names with a leading dot are kept, since the temporary files have one. A folder that
        // cannot be opened gives an empty set, which fails a comparison with any expected name.
        std::set<std::string> names;
        DIR* d = ::opendir((path.empty() ? home->path() : path).c_str());
        while (dirent* e = d ? ::readdir(d) : nullptr)
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        if (d)
            ::closedir(d);
        return names;
    }

    mode_t modeOf(const std::string& path) const
    {
        // Zeroed first, so that a missing file yields mode 0 and not leftover stack bytes; 0
        // differs from the modes expected here.
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777;
    }

    void expectTargetKept(const std::string& what)
    {
        EXPECT_EQ(readFile(*home / target()), kKept) << what;
        EXPECT_EQ(modeOf(*home / target()), kKeptMode) << what;
    }

    // A folder of its own for each case of a table.
    void freshFolder() { home = std::make_unique<TempDir>(); }

    // Held by pointer so that freshFolder can swap it in the middle of a test. Paths built from
    // the old folder are stale after that.
    std::unique_ptr<TempDir> home = std::make_unique<TempDir>();
};

// A case counts as passed when the run ends with status 1, the target keeps its bytes and mode,
// and the folder lists nothing beyond the target and the source.
TEST_P(Targets, EveryFailureLeavesTheTargetAsItWas)
{
    const Converter& c = GetParam();
    // 2000 notes make 16,000 bytes of events in a work file, far beyond the 4096 bytes that the
    // case of the full disk allows.
    std::string whole = c.source(2000);
    const struct {
        const char* what;
        // Worked out for the converter under test, since some inputs are faulty for one kind of
        // source only.
        bool applies;
        std::string source;  // empty: no source file at all
        bool folder = false;
        rlim_t fileLimit = RLIM_INFINITY;
        // Empty means the converter's usual answers. The "x" of the last case is no complete set
        // of clefs, and the input ends right after it.
        std::string answers = "";
    } cases[] = {
        {"no source", true, ""},
        {"a folder", true, "", true},
        {"not a work file", c.readsWorkFiles, "no work file at all"},
        {"a cut work file", c.readsWorkFiles, whole.substr(0, whole.size() / 2)},
        {"a fatal error before the first record", !c.readsWorkFiles, "[TRACK]\nno names here\n"},
        {"a disk that fills", true, whole, false, 4096},
        {"the end of the input at a clef", std::string(c.program) == "wrkcopyist", whole, false, RLIM_INFINITY, "x"},
    };
    for (const auto& k : cases) {
        if (!k.applies)
            continue;
        // The folder has to be renewed before the target is put in it; otherwise the files of the
        // case before would still be listed.
        freshFolder();
        keepTarget();
        if (k.folder)
            ::mkdir((*home / source()).c_str(), 0755);
        else if (!k.source.empty())
            writeFile(*home / source(), k.source);
        RunOptions options;
        options.fileLimit = k.fileLimit;
        Outcome r = runWith(c.program, {source(), target()}, home->path(), k.answers.empty() ? c.answers : k.answers,
                            options);
        // EXPECT and not ASSERT, so one failing case does not hide those after it.
        EXPECT_EQ(r.status, 1) << k.what << "\n" << r.err;
        expectTargetKept(k.what);
        std::set<std::string> expected = {target()};
        if (k.folder || !k.source.empty())
            expected.insert(source());
        EXPECT_EQ(folder(), expected) << k.what;
    }
}

TEST_P(Targets, ACompleteRunReplacesTheTargetKeepingItsMode)
{
    writeFile(*home / source(), GetParam().source(3));
    keepTarget();
    RunResult r = convert();
    ASSERT_EQ(r.status, 0) << r.err;
    // An empty target would differ from kKept as well, hence the separate check for emptiness on
    // the next line.
    EXPECT_NE(readFile(*home / target()), kKept);
    EXPECT_FALSE(readFile(*home / target()).empty());
    EXPECT_EQ(modeOf(*home / target()), kKeptMode);
    EXPECT_EQ(folder(), (std::set<std::string>{source(), target()}));
}

TEST_P(Targets, ANewTargetGetsTheUsualMode)
{
    writeFile(*home / source(), GetParam().source(3));
    // The converter inherits this umask. It is put back right after the run, ahead of the ASSERT,
    // which could leave the test early and pass the mask on to later tests.
    mode_t saved = ::umask(027);
    RunResult r = convert();
    ::umask(saved);
    ASSERT_EQ(r.status, 0) << r.err;
    // 0666 without the bits of 027 is 0640. A temporary file created as 0600 and renamed without
    // adjusting its mode would fail here.
    EXPECT_EQ(modeOf(*home / target()), 0640u);
}

TEST_P(Targets, ALinkToARegularFileStaysALink)
{
    writeFile(*home / source(), GetParam().source(3));
    ::mkdir((*home / "real").c_str(), 0755);
    writeFile(*home / ("real/" + target()), kKept);
    // A relative link is resolved from the folder that holds it, so this one leads to real/ inside
    // the test's folder.
    ASSERT_EQ(::symlink(("real/" + target()).c_str(), (*home / target()).c_str()), 0);
    RunResult r = convert();
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and report a regular file even when the
    // link is intact.
    ASSERT_EQ(::lstat((*home / target()).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    std::string written = readFile(*home / ("real/" + target()));
    EXPECT_FALSE(written.empty());
    EXPECT_NE(written, kKept);
    // A temporary file could be left beside the link or beside the file it leads to, so both
    // folders are listed.
    EXPECT_EQ(folder(*home / "real"), (std::set<std::string>{target()}));
    EXPECT_EQ(folder(), (std::set<std::string>{source(), target(), "real"}));
}

TEST_P(Targets, DevicesAreWrittenInPlace)
{
    writeFile(*home / source(), GetParam().source(3));
    RunResult r = run(GetParam().program, {source(), "/dev/null"}, GetParam().answers, home->path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(folder(), (std::set<std::string>{source()}));
}

// The source is a FIFO that never finishes: the run is interrupted in the
// middle, once its temporary file is there.
TEST_P(Targets, AnInterruptedRunLeavesNoTrace)
{
    keepTarget();
    ASSERT_EQ(::mkfifo((*home / source()).c_str(), 0644), 0);
    std::string program = programPath(GetParam().program);
    pid_t child = ::fork();
    if (child == 0) {
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(::open("/dev/null", O_WRONLY), 2);
        // The child leaves by _exit so that it does not run the parent's exit handlers or flush
        // its copied buffers. Status 126 or 127 fails the check for a death by signal below.
        if (::chdir(home->path().c_str()) != 0)
            ::_exit(126);
        ::execl(program.c_str(), program.c_str(), source().c_str(), target().c_str(), nullptr);
        ::_exit(127);
    }
    // Opening a FIFO for writing blocks until someone opens it for reading, so from here on the
    // converter has reached its source.
    int fifo = ::open((*home / source()).c_str(), O_WRONLY);
    std::string part = GetParam().source(500);
    part.resize(part.size() / 2);
    // Half of 500 notes is under 5000 bytes, which fits into a Linux pipe at once, so this write
    // does not wait for the converter to read.
    ASSERT_EQ(::write(fifo, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    bool temporary = false;
    // Looks every 10 ms, for about five seconds at most, and stops as soon as the temporary file
    // shows.
    for (int k = 0; k < 500 && !temporary; ++k) {
        for (const std::string& name : folder())
            temporary = temporary || name.starts_with("." + target());
        if (!temporary)
            ::usleep(10000);
    }
    // Not an ASSERT: leaving here would skip the kill and the wait, and the child would stay
    // behind.
    EXPECT_TRUE(temporary);
    ::kill(child, SIGINT);
    // The FIFO is closed after the wait. Closed earlier, it would give the converter the end of
    // its input, and the run could finish by itself.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fifo);
    // The process has to die of SIGINT itself; one that tidied up and then exited with a status
    // would fail.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    expectTargetKept("interrupted");
    EXPECT_EQ(folder(), (std::set<std::string>{source(), target()}));
}

TEST_P(Targets, ANameWithoutExtensionFindsItsFileInLowerCase)
{
    writeFile(*home / ("tune" + std::string(GetParam().sourceExt)), GetParam().source(3));
    RunResult r = run(GetParam().program, {"tune", target()}, GetParam().answers, home->path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(readFile(*home / target()).empty());
}

TEST_P(Targets, TheEndOfTheInputAtTheSourcePromptIsTold)
{
    RunResult r = run(GetParam().program, {}, "", home->path());
    EXPECT_EQ(r.status, 1);
    std::string told = std::string(GetParam().program) + ": no " + GetParam().sourceKind +
                       " named; give it on the command line\n";
    // The prompt ends in ": " and no newline was typed, so the program has to end that line itself
    // before its message.
    EXPECT_TRUE(r.err.ends_with(": \n" + told)) << r.err;
    // An empty answer still ends the program without a word.
    r = run(GetParam().program, {}, "\n", home->path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("no "), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Converters, Targets, ::testing::ValuesIn(kConverters),
                         [](const auto& info) { return std::string(info.param.program); });

// A fatal error of wrkimport's reading keeps what it has written once that is
// a record; before the first record the target stays as it was.
TEST(WrkImportTarget, APartialWorkFileReplacesTheTargetOnlyWithARecord)
{
    const std::string track = "[TRACK]\n0 \"Lead\" \"\" 1 0 0 0 0 0 *\n";
    const std::string badTrack = "[TRACK]\nno names\n";
    TempDir dir;
    writeFile(dir / "out.wrk", kKept);
    writeFile(dir / "song.asc", badTrack);
    EXPECT_EQ(run("wrkimport", {"song.asc", "out.wrk"}, "", dir.path()).status, 1);
    EXPECT_EQ(readFile(dir / "out.wrk"), kKept);

    // The first track is whole and becomes a record; the second then fails, so the run still ends
    // with status 1.
    writeFile(dir / "song.asc", track + badTrack);
    EXPECT_EQ(run("wrkimport", {"song.asc", "out.wrk"}, "", dir.path()).status, 1);
    // No end() in the expected bytes: the partial file stops after its last whole record.
    EXPECT_EQ(readFile(dir / "out.wrk"), WorkBuilder().trackStats(0, "Lead", "", 0, 0, 0, 0, 1).str());
}

// From a terminal, Ctrl-D at the clef question is the end of the input.
TEST(WrkCopyistTarget, CtrlDAtTheClefQuestionEndsTheInput)
{
    TempDir dir;
    writeFile(dir / "song.wrk", workFile(3));
    writeFile(dir / "song.str", kKept);
    TerminalRun term("wrkcopyist", {"song.wrk", "song.str"}, dir.path());
    ASSERT_TRUE(term.started());
    // Waiting for the question makes sure that the key typed next answers it and nothing before
    // it.
    ASSERT_TRUE(term.waitFor("<T>reble or <B>ass? ")) << term.shown();
    // The terminal turns this character into the end of the input when it comes at the start of a
    // line.
    term.type("\x04");
    EXPECT_EQ(term.wait(), 1) << term.shown();
    EXPECT_NE(term.shown().find("Unexpected end of input..."), std::string::npos) << term.shown();
    EXPECT_EQ(readFile(dir / "song.str"), kKept);
}

}  // namespace
