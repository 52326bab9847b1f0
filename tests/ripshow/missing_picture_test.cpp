/*
 * Checks the advice given when a picture can't be found, by running one table of command-line
 * arguments through MissingPictureHint with a fixed program folder. An argument gets either a note
 * on option order, the folders that were searched, or no hint at all.
 */
#include <gtest/gtest.h>

#include "ripshow/missing_picture.h"

namespace {

TEST(MissingPictureHint, NamesTheFoldersOrTheOrderOfTheCommandLine)
{
    struct Case {
        const char* argument;
        // Mixes slashes and backslashes and holds a "..", yet the hint must show it tidied as
        // /opt/share/ripshow/RIP. When it is empty, the hint names the program's own RIP folder
        // alone.
        const char* installed_data_dir;
        const char* hint; // nullptr for none
    };
    // Two leading dashes mark an option, while one dash is still part of a name, as "-castle"
    // shows. An extension or a trailing dot gives way to .RIP.
    const Case cases[] = {
            {         "--baud",
             "/opt/bin/..\\share\\ripshow\\",                    "options go after the picture name: ripshow demo --baud 9600"                   },
            {     "--complete",                              "",                    "options go after the picture name: ripshow demo --baud 9600"},
            {         "castle",
             "/opt/bin/..\\share\\ripshow\\", "looked for CASTLE.RIP, in any case, in /opt/bin/RIP and /opt/share/ripshow/RIP"                   },
            {    "Castle.ripx",                              "",                            "looked for CASTLE.RIP, in any case, in /opt/bin/RIP"},
            {        "castle.",                              "",                            "looked for CASTLE.RIP, in any case, in /opt/bin/RIP"},
            {        "-castle",                              "",                           "looked for -CASTLE.RIP, in any case, in /opt/bin/RIP"},
 // A name with a folder was looked for there alone, as the viewer's line says.
            {       "./castle", "/opt/bin/..\\share\\ripshow\\",                                                                          nullptr},
            {    "art\\castle",                              "",                                                                          nullptr},
            {"/tmp/castle.rip",                              "",                                                                          nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> hint =
                ripshow::MissingPictureHint(c.argument, "/opt/bin/", c.installed_data_dir);
        // A null hint can't be compared as a string, so absence is checked on its own.
        if (c.hint == nullptr) {
            EXPECT_FALSE(hint.has_value()) << c.argument << ": " << hint.value_or("");
        } else {
            EXPECT_EQ(hint.value_or("(none)"), c.hint) << c.argument;
        }
    }
}

} // namespace
