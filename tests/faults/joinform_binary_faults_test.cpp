// The built joinform program, keys from standard input (no terminal, so nothing is shown), on
// the same refused application files as the in-process tests: the exit code of the program as
// the shell sees it must be the error number, within a time limit.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    const char* what;
    std::function<void(const fs::path&)> prepare;
    int exit_code;
    bool remove_directory = false;
};

TEST(JoinformBinaryFaults, RefusedApplicationFileEndsWithTheErrorNumber)
{
    const std::vector<Case> cases = {
            {"read-only ansi.app",
             [](const fs::path& dir) {
                 std::ofstream(dir / "ansi.app") << "kept\r\n";
                 fs::permissions(dir / "ansi.app", fs::perms::owner_read | fs::perms::group_read);
             },
             5},
            {"directory ANSI.APP", [](const fs::path& dir) { fs::create_directory(dir / "ANSI.APP"); }, 5},
            {"ansi.app on a full disk", [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "ansi.app"); },
             101},
            {"current directory removed", [](const fs::path&) {}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.exit_code == 101 && !fs::exists("/dev/full")) {
            continue;
        }
        std::string pattern = (fs::temp_directory_path() / "joinform-binary-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const fs::path dir = pattern;
        const fs::path work = dir / "work";
        fs::create_directory(work);
        c.prepare(work);
        // A key at the title, Enter on the first role, then empty answers; end of input is a
        // Ctrl-Break.
        const fs::path keys = dir / "keys";
        std::ofstream(keys, std::ios::binary) << " \r" << std::string(30, '\r');

        faults::ChildOptions options;
        options.stdin_path = keys.string();
        options.time_limit_s = 30;
        std::vector<std::string> argv = {JOINFORM_PATH};
        if (c.remove_directory) {
            // The shell enters the directory and removes it before the program starts there.
            argv = {"/bin/sh", "-c", "cd \"$1\" && rmdir \"$1\" && exec \"$2\"", "sh", work.string(), JOINFORM_PATH};
        } else {
            options.working_dir = work.string();
        }
        const faults::ChildResult result = faults::RunChild(argv, options);
        EXPECT_FALSE(result.timed_out) << faults::Describe(result);
        EXPECT_TRUE(result.exited) << faults::Describe(result);
        EXPECT_EQ(result.exit_code, c.exit_code) << faults::Describe(result);

        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
}

} // namespace
