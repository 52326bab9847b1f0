#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "console/console.h"
#include "dos/dos.h"
#include "headless/headless_host.h"
#include "pc/machine.h"
#include "ripshow/reader.h"
#include "ripshow/startup.h"

// A headless machine bound as the current one, every module reset, and a scratch directory for
// picture files.
class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine = std::make_unique<pc::Machine>();
        machine->host = &host;
        pc::Bind(machine.get());
        dos::ResetRunTime();
        console::ResetConsole();
        ripshow::ResetViewer();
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
        ripshow::OverrideEgaInformation(std::nullopt);
        ripshow::OverrideGraphicsDriver(nullptr);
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

    // Opens the bytes as the picture file, in text mode.
    void OpenPicture(const std::string& bytes)
    {
        ripshow::OpenPictureFile(WriteFile("picture.rip", bytes));
    }

    // Opens the bytes as the picture file and enters graphics as the viewer does.
    void OpenPictureInGraphics(const std::string& bytes)
    {
        OpenPicture(bytes);
        console::InitConsole();
        ripshow::OpenGraphics(dir.string() + "/");
    }

    frontends::HeadlessHost host{frontends::HeadlessHost::EndOfInput::Enter};
    std::unique_ptr<pc::Machine> machine;
    std::filesystem::path dir;
};
