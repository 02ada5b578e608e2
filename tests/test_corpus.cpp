// Replays the minimized fuzzing corpus of tests/corpus/<program>/: every input
// the fuzzer kept, the damaged and the odd ones above all, must end with a
// status the program defines (0 or 1; for scorecomp also a line number), never
// by a signal, and without a report of the sanitizers.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run.hpp"

using namespace testsupport;

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(QTOOLS_SOURCE_DIR) / "tests/corpus";

std::vector<fs::path> inputsOf(const std::string& program)
{
    std::vector<fs::path> inputs;
    for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus / program))
        if (entry.is_regular_file())
            inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// How the fuzzer ran the program on an input, in a folder of its own.
struct Driver {
    const char* program;
    const char* target;  // the converters' output file, in the folder
    bool keysFromInput;  // wrkcopyist answers its clef questions from the input's own bytes
    bool anyLineStatus;  // scorecomp ends a failed compilation with the line number
    // The options of the fuzzer's other instances, which reach the trace and map output.
    std::vector<std::string> variant = {};
};

void replay(const Driver& d)
{
    TempDir dir;
    // The include files that scores of the corpus name, beside the program.
    for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus / "include"))
        fs::copy_file(entry.path(), fs::path(dir.path()) / entry.path().filename());
    std::vector<fs::path> inputs = inputsOf(d.program);
    ASSERT_FALSE(inputs.empty()) << d.program;
    for (const fs::path& input : inputs) {
        for (bool withVariant : {false, true}) {
            if (withVariant && d.variant.empty())
                continue;
            std::vector<std::string> args = withVariant ? d.variant : std::vector<std::string>{};
            args.push_back(input.string());
            if (d.target)
                args.push_back(dir / d.target);
            RunResult r = run(d.program, args, d.keysFromInput ? readFile(input) : "", dir.path());
            std::string what =
                std::string(d.program) + (withVariant ? " (options)" : "") + " " + input.filename().string();
            EXPECT_EQ(r.signal, 0) << what;
            if (!d.anyLineStatus) {
                EXPECT_TRUE(r.status == 0 || r.status == 1) << what << ": status " << r.status;
            }
            EXPECT_FALSE(sanitizerReported(r.err)) << what << "\n" << r.err;
        }
    }
}

TEST(Corpus, WrkExport)
{
    replay({"wrkexport", "out.ASC", false, false});
}
TEST(Corpus, WrkImport)
{
    replay({"wrkimport", "out.WRK", false, false});
}
TEST(Corpus, ScoreComp)
{
    replay({"scorecomp", nullptr, false, true, {"-d", "-m", "-s", "3", "-p", "7"}});
}
TEST(Corpus, SmfScore)
{
    replay({"smfscore", nullptr, false, false, {"-t", "-d", "-c", "-p", "3"}});
}
TEST(Corpus, WrkCopyist)
{
    replay({"wrkcopyist", "out.STR", true, false});
}
TEST(Corpus, WrkMidi)
{
    replay({"wrkmidi", "out.MID", false, false});
}
TEST(Corpus, WrkRoll)
{
    replay({"wrkroll", "out.SVG", false, false});
}
TEST(Corpus, MidiWrk)
{
    replay({"midiwrk", "out.WRK", false, false, {"-d", "7"}});
}
TEST(Corpus, WrkXml)
{
    replay({"wrkxml", "out.musicxml", false, false});
}

}  // namespace
