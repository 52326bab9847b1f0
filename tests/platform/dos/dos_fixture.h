#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "dos/dos.h"
#include "headless/headless_host.h"
#include "pc/machine.h"

// A headless machine with a console and a run time started on it, and a fresh temporary
// directory for the files a test makes.
class DosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine.host = &host;
        console.InitConsole();
        NewRunTime();
        std::string pattern = (std::filesystem::temp_directory_path() / "dos_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        run_time.reset();
        std::error_code ignored;
        std::filesystem::permissions(dir,
                                     std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(dir, ignored);
    }

    // Ends the run time of the test and starts another, as a program's next run does.
    void NewRunTime()
    {
        run_time.reset();
        run_time = std::make_unique<dos::RunTime>(machine, console);
    }

    std::string PathOf(const std::string& name) const { return (dir / name).string(); }

    static std::string Contents(const std::string& path)
    {
        std::string bytes;
        if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
            char chunk[4096];
            std::size_t got = 0;
            while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
                bytes.append(chunk, got);
            }
            std::fclose(in);
        }
        return bytes;
    }
    static void Put(const std::string& path, const std::string& bytes)
    {
        if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    }

    // Runs a call that is expected to end the program, and gives its exit code.
    template<typename Call> int ExitCodeOf(Call call)
    {
        try {
            call();
        } catch (const pc::ProgramExit& exit) {
            return exit.code;
        }
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    // The first row of the text screen without trailing spaces.
    std::string ScreenRow(int y) const
    {
        std::string text;
        for (int x = 0; x < 80; ++x) {
            text += static_cast<char>(
                    machine.color_text[static_cast<std::size_t>(((y - 1) * 80 + x) * 2)]);
        }
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    pc::Machine machine;
    frontends::HeadlessHost host;
    console::Console console{machine};
    std::unique_ptr<dos::RunTime> run_time;
    std::filesystem::path dir;
};
