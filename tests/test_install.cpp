// What a user or a packager gets: `cmake --install` of this build into a
// fresh prefix, and the Debian package that CPack makes of it, each holding
// exactly the programs, their manual pages and those of the two formats, and
// the programs running from there on their own. Needs no root.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "programs.hpp"
#include "support/run.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const char* const kPages5[] = {"quimbala-asc.5", "quimbala-score.5"};

// The files of the tree below root, as paths relative to it.
std::set<std::string> filesBelow(const std::string& root)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), root).string());
    return files;
}

// What the tree holds below its prefix.
std::set<std::string> expectedFiles(const std::string& prefix)
{
    std::set<std::string> files;
    for (const char* program : kProgramNames) {
        files.insert(prefix + "bin/" + program);
        files.insert(prefix + "share/man/man1/" + program + ".1");
    }
    for (const char* page : kPages5)
        files.insert(prefix + "share/man/man5/" + page);
    return files;
}

std::string manualSource(const std::string& page)
{
    return std::string(QTOOLS_SOURCE_DIR) + "/man/" + page;
}

bool haveCommand(const std::string& name)
{
    return run("/bin/sh", {"-c", "command -v \"$0\" >/dev/null", name}).status == 0;
}

// Each program of the tree tells its version, and the tree's own programs
// carry a song from a score to a work file and back, and on to a MIDI file.
void expectProgramsRun(const std::string& bin, const TempDir& work)
{
    for (const char* program : kProgramNames) {
        RunResult r = run(bin + "/" + program, {"--version"});
        EXPECT_EQ(r.status, 0) << program;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
                  std::string(program) + " (Quimbala song tools) " + projectVersion());
    }
    writeFile(work / "tune.sco", "VCO Tune\n\tC q 100\nEND\n");
    RunResult asc = run(bin + "/scorecomp", {"tune.sco"}, "", work.path());
    ASSERT_EQ(asc.status, 0) << asc.err;
    writeFile(work / "tune.asc", asc.out);
    EXPECT_EQ(run(bin + "/wrkimport", {"tune.asc", "tune.wrk"}, "", work.path()).status, 0);
    EXPECT_EQ(run(bin + "/wrkexport", {"tune.wrk", "back.asc"}, "", work.path()).status, 0);
    EXPECT_NE(readFile(work / "back.asc").find("\r\n0 0 N 60 100 119\r\n"), std::string::npos);
    RunResult copy = run(bin + "/wrkcopyist", {"tune.wrk", "tune.str"}, "t", work.path());
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(readFile(work / "tune.str").size(), 254u + 2 * 10);
    RunResult midi = run(bin + "/wrkmidi", {"tune.wrk", "tune.mid"}, "", work.path());
    EXPECT_EQ(midi.status, 0) << midi.err;
    EXPECT_EQ(readFile(work / "tune.mid").substr(0, 14), std::string("MThd\0\0\0\6\0\1\0\2\0\x78", 14));
    RunResult roll = run(bin + "/wrkroll", {"tune.wrk", "tune.svg"}, "", work.path());
    EXPECT_EQ(roll.status, 0) << roll.err;
    // The tune's one note, at tick 0 and 119 ticks long, a row below the top free rows.
    EXPECT_NE(readFile(work / "tune.svg").find("<rect x=\"40\" y=\"72\" width=\"23.8\" height=\"6\""),
              std::string::npos);
}

TEST(Install, APrefixGetsTheProgramsAndTheirManualPages)
{
    TempDir prefix, work;
    RunResult r = run(QTOOLS_CMAKE, {"--install", QTOOLS_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    EXPECT_EQ(filesBelow(prefix.path()), expectedFiles(""));
    for (const char* program : kProgramNames) {
        std::string page = std::string(program) + ".1";
        EXPECT_EQ(readFile(prefix / "share/man/man1/" + page), readFile(manualSource(page))) << page;
    }
    for (const char* page : kPages5)
        EXPECT_EQ(readFile(prefix / "share/man/man5/" + page), readFile(manualSource(page))) << page;
    expectProgramsRun(prefix / "bin", work);
}

TEST(Install, TheManualPagesFormatWithoutAWarning)
{
    if (!haveCommand("groff"))
        GTEST_SKIP() << "groff is not installed";
    std::vector<std::string> pages;
    for (const char* program : kProgramNames)
        pages.push_back(std::string(program) + ".1");
    pages.insert(pages.end(), std::begin(kPages5), std::end(kPages5));
    for (const std::string& page : pages) {
        RunResult r = run("/bin/sh", {"-c", "groff -man -ww -z \"$0\"", manualSource(page)});
        EXPECT_EQ(r.status, 0) << page;
        EXPECT_EQ(r.err, "") << page;
    }
}

TEST(Install, TheDebianPackageHoldsTheSameTreeUnderUsr)
{
    if (!haveCommand("dpkg-deb"))
        GTEST_SKIP() << "dpkg-deb is not installed";
    TempDir out, work;
    RunResult made = run(QTOOLS_CPACK, {"-G", "DEB", "--config", std::string(QTOOLS_BUILD_DIR) + "/CPackConfig.cmake",
                                        "-B", out.path()});
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    std::vector<std::string> debs;
    for (const auto& entry : fs::directory_iterator(out.path()))
        if (entry.path().extension() == ".deb")
            debs.push_back(entry.path().string());
    ASSERT_EQ(debs.size(), 1u);
    const std::string& deb = debs[0];

    RunResult fields = run("/bin/sh", {"-c", "dpkg-deb -f \"$0\" Package Version Section", deb});
    EXPECT_EQ(fields.out, "Package: quimbala-tools\nVersion: " + projectVersion() + "\nSection: sound\n");
    RunResult depends = run("/bin/sh", {"-c", "dpkg-deb -f \"$0\" Depends", deb});
    EXPECT_NE(depends.out.find("libstdc++6"), std::string::npos) << depends.out;

    ASSERT_EQ(run("/bin/sh", {"-c", "dpkg-deb -x \"$0\" \"$1\"", deb, out / "root"}).status, 0);
    EXPECT_EQ(filesBelow(out / "root"), expectedFiles("usr/"));
    expectProgramsRun(out / "root/usr/bin", work);
}

}  // namespace
