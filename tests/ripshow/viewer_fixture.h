#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "console/console.h"
#include "dos/dos.h"
#include "headless/headless_host.h"
#include "pc/machine.h"
#include "ripshow/reader.h"
#include "ripshow/startup.h"
#include "ripshow/viewer.h"

// A MegaNum (base 36, digits then capitals) of the given width, as pictures write numbers.
inline std::string MegaNum(int value, int width = 2)
{
    return ripshow::EncodeMegaNum(value, width);
}

// Hands every command that a reader finds to a function.
class FunctionExecutor : public ripshow::CommandExecutor {
public:
    explicit FunctionExecutor(std::function<void(ripshow::Command&)> each)
        : m_each(std::move(each))
    {}
    void Execute(ripshow::Command& command) override { m_each(command); }

private:
    std::function<void(ripshow::Command&)> m_each;
};

// A headless machine, a fresh run of the viewer on it, and a scratch directory for picture
// files.
class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine = std::make_unique<pc::Machine>();
        machine->host = &host;
        viewer = std::make_unique<ripshow::Viewer>(*machine, ripshow::RenderOptions{});
        // A test that starts over calls SetUp again without TearDown: the folder of the
        // first start goes first.
        if (!dir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
        static int counter = 0;
        dir = std::filesystem::temp_directory_path() /
              ("ripshow-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    void TearDown() override
    {
        machine->host = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Writes bytes to a file under the scratch directory and returns its path.
    std::string WriteFile(const std::string& relative, const std::string& bytes)
    {
        const std::filesystem::path path = dir / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        return path.string();
    }

    // A fresh run on the same machine: a console, run time and graphics context of its own.
    void NewRun()
    {
        viewer.reset();
        viewer = std::make_unique<ripshow::Viewer>(*machine, ripshow::RenderOptions{});
    }

    // Reads the bytes, all at once, into the run's command, handing each command to each.
    void ReadBytes(const std::string& bytes,
                   std::function<void(ripshow::Command&)> each,
                   ripshow::Framing framing = ripshow::Framing::Viewer)
    {
        FunctionExecutor executor(std::move(each));
        ripshow::Reader reader(framing, viewer->command, executor);
        reader.Feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                             bytes.size()));
        reader.Finish();
    }

    // Opens the bytes as the picture file, in text mode.
    void OpenPicture(const std::string& bytes)
    {
        ripshow::OpenPictureFile(*viewer, WriteFile("picture.rip", bytes));
    }

    // Opens the bytes as the picture file and enters graphics as the viewer does.
    void OpenPictureInGraphics(const std::string& bytes)
    {
        OpenPicture(bytes);
        viewer->console.InitConsole();
        ripshow::OpenGraphics(*viewer, dir.string() + "/FONTS");
    }

    frontends::HeadlessHost host{frontends::HeadlessHost::EndOfInput::Enter};
    std::unique_ptr<pc::Machine> machine;
    std::unique_ptr<ripshow::Viewer> viewer;
    std::filesystem::path dir;
};
