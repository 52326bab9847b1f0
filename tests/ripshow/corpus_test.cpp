/*
 * Sends the corpus's .rip files one after another through ripshow::RenderPicture on the fixture's
 * single machine. A picture passes if the call returns 0 and the machine is in graphics mode
 * afterwards. A failed picture does not stop the loop, and the trace names it.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ripshow/ripshow.h"
#include "viewer_fixture.h"

namespace {

// Every real picture of the corpus (tests/corpus) is read to its end without a crash or a hang.
TEST_F(ViewerTest, EveryCorpusPictureRendersToItsEnd)
{
    const std::filesystem::path corpus = CORPUS_DIR;
    ASSERT_TRUE(std::filesystem::is_directory(corpus))
            << "no corpus at " << corpus.string() << ": the folder tests/corpus is missing";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (entry.is_regular_file() && extension == ".rip") {
            files.push_back(entry.path());
        }
    }
    // directory_iterator gives no fixed order, so sorting keeps the sequence the shared machine
    // sees the same on each system.
    std::sort(files.begin(), files.end());
    // Without this an empty folder would pass, as the loop below would check nothing.
    ASSERT_FALSE(files.empty());
    const std::string program = std::string(PROJECT_BINARY_DIR) + "/bin/rip2png";
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(ripshow::RenderPicture(*machine, program, file.string()), 0)
                << host.ConsoleOutput();
        EXPECT_TRUE(machine->InGraphicsMode());
    }
}

} // namespace
