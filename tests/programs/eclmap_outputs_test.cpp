// eclmap's outputs as one set: the maps, their GeoJSON and the atlas page with its folder of a
// run replace those of the run before all together, or not at all, whatever stops the run on the
// way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/program_runner.hpp"

extern char** environ;

namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// The names (relative, "eclmap_files/atlas.js" for those of the atlas page's folder) and the
// contents of a folder's files.
std::map<std::string, std::string> folder_files(const std::filesystem::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files[entry.path().lexically_relative(dir).string()] = read_file(entry.path());
    return files;
}

// Every name in the folder and below it that is not a folder: regular files, temporaries,
// anything else.
std::size_t entries(const std::filesystem::path& dir)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) count += !entry.is_directory();
    return count;
}

// A folder holding the set of a run that mapped 2017 to 2024 four years a map, and the settings
// of a run that maps them two years a map: every output of the second run is new or different.
struct EarlierSet {
    TempDir dir{"eclmap-set"};
    std::map<std::string, std::string> files;
    EarlierSet()
    {
        test_support::copy_e2e_ephemeris(dir.path());
        write_file(dir / "eclmap.ini", "2017\n2024\n4\n");
        const test_support::ProgramResult first = test_support::run_program(ECLMAP_PATH, dir.path());
        EXPECT_EQ(first.exit_code, 0) << first.output;
        write_file(dir / "eclmap.ini", "2017\n2024\n2\n");
        files = folder_files(dir.path());
    }
};

// Starts eclmap in dir, its console and error stream on "/dev/null".
pid_t start_eclmap(const TempDir& dir)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    char* const argv[] = {const_cast<char*>(ECLMAP_PATH), nullptr};
    const int failed = posix_spawn(&pid, ECLMAP_PATH, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

} // namespace

// A directory at a later output name, or a file-size limit that a later output passes (a full
// disk): the run fails, and the earlier set stays whole, with nothing of the new one beside it.
TEST(EclmapOutputs, ARunThatFailsPartWayLeavesTheEarlierSetWhole)
{
    {
        EarlierSet f;
        std::filesystem::create_directory(f.dir / "eclmap2023.geojson");
        const test_support::ProgramResult run = test_support::run_program(ECLMAP_PATH, f.dir.path());
        EXPECT_EQ(run.exit_code, 5) << run.output;
        EXPECT_NE(run.output.find("cannot replace eclmap2023.geojson: it is a directory, not a regular file\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(folder_files(f.dir.path()), f.files);
        std::filesystem::remove(f.dir / "eclmap2023.geojson");
        EXPECT_EQ(entries(f.dir.path()), f.files.size());
    }
    {
        // 400 blocks: 204,800 bytes (dash) or 409,600 (bash); the first map (some 197 KB) fits
        // either way, a later map or the atlas page's borders (3.7 MB) do not.
        EarlierSet f;
        ASSERT_LT(f.files["eclmap2017.svg"].size(), 204800u);
        ASSERT_GT(f.files["eclmap_files/world10m.js"].size(), 409600u);
        const test_support::ProgramResult run = test_support::run_program(ECLMAP_PATH, f.dir.path(), "ulimit -f 400;");
        EXPECT_EQ(run.exit_code, 101) << run.output;
        EXPECT_NE(run.output.find(": File too large\nRuntime error 101 at writing "), std::string::npos) << run.output;
        EXPECT_EQ(folder_files(f.dir.path()), f.files);
        EXPECT_EQ(entries(f.dir.path()), f.files.size());
    }
}

// The ephemeris cut short while eclmap reads it (once the new set is being written, its first
// file the atlas page, with the 32 maps' eclipses still being traced on the cores): the run
// stops, and the earlier set stays whole.
TEST(EclmapOutputs, AnEphemerisCutWhileTheMapsAreDrawnLeavesTheEarlierSetWhole)
{
    EarlierSet f;
    test_support::write_file(f.dir / "eclmap.ini", "1999\n2030\n1\n");
    f.files["eclmap.ini"] = read_file(f.dir / "eclmap.ini");
    const pid_t run = start_eclmap(f.dir);
    ASSERT_GT(run, 0);
    bool writing = false;
    for (int i = 0; i < 8000 && !writing; ++i) {
        writing = std::filesystem::exists(f.dir / "eclmap.html.new");
        if (!writing) ::usleep(1000);
    }
    ASSERT_TRUE(writing);
    std::filesystem::resize_file(f.dir / "orbixp.bin", 5960);
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    f.files.erase("orbixp.bin");
    std::map<std::string, std::string> after = folder_files(f.dir.path());
    after.erase("orbixp.bin");
    EXPECT_EQ(after, f.files);
    EXPECT_EQ(entries(f.dir.path()), f.files.size() + 1);
}

// The run that succeeds replaces the whole set: the new maps, the old names no longer written
// (none here) kept, no temporary left.
TEST(EclmapOutputs, ARunThatSucceedsReplacesTheWholeSet)
{
    EarlierSet f;
    const test_support::ProgramResult run = test_support::run_program(ECLMAP_PATH, f.dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::map<std::string, std::string> after = folder_files(f.dir.path());
    for (const char* name : {"eclmap2017.svg", "eclmap2017.geojson", "eclmap2021.svg", "eclmap2021.geojson",
                             "eclmap_files/catalogue.js", "eclmap_files/eclipses2017.js"}) {
        ASSERT_EQ(after.count(name), 1u) << name;
        EXPECT_NE(after.at(name), f.files.at(name)) << name;
    }
    for (const char* name : {"eclmap2019.svg", "eclmap2019.geojson", "eclmap2023.svg", "eclmap2023.geojson",
                             "eclmap_files/eclipses2019.js", "eclmap.html"})
        EXPECT_EQ(after.count(name), 1u) << name;
    for (const auto& [name, text] : after) EXPECT_EQ(name.find(".new"), std::string::npos) << name;
}
