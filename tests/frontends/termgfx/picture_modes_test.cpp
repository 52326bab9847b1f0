/*
 * Checks how the way of sending pictures is chosen for a terminal. Each case looks up an
 * environment, adds what the terminal is supposed to have answered, and passes these facts with an
 * optional forced protocol to the chooser. The table fixes which source wins when they disagree. A
 * second test covers the lookup of a single variable in the environment list.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "termgfx/picture_modes.h"

namespace {

using frontends::PictureProtocol;

// Makes an environment of NAME=value strings from literals; an empty list stands for a process
// with no variables at all.
std::vector<std::string> Words(std::initializer_list<const char*> words)
{
    return std::vector<std::string>(words.begin(), words.end());
}

// Used for failure messages. The switch has no default, so a compiler that warns about unhandled
// enumerators points here when a protocol is added; "?" is left for a value outside the
// enumeration.
const char* Name(PictureProtocol protocol)
{
    switch (protocol) {
    case PictureProtocol::Kitty: return "kitty";
    case PictureProtocol::Iterm: return "iterm";
    case PictureProtocol::Sixel: return "sixel";
    case PictureProtocol::Symbols: return "symbols";
    }
    return "?";
}

TEST(PictureModes, ProtocolFromTheTerminalDatabaseTheAttributesAndTheCommandLine)
{
    // Three states, not two: a terminal that did not answer is treated differently from one that
    // answered without sixel. TERM=foot gets sixels in the first case and symbols in the second.
    enum class Attributes { Silent, Sixel, NoSixel };
    struct Case {
        std::vector<std::string> environment;
        Attributes attributes;
        // Empty when the command line leaves the choice to the terminal's facts.
        std::optional<PictureProtocol> forced;
        PictureProtocol expected;
    };
    const Case cases[] = {
  // The database knows kitty and iTerm2 by TERM and TERM_PROGRAM.
            {                             Words({"TERM=xterm-kitty"}),Attributes::NoSixel,{},PictureProtocol::Kitty                                                                                                            },
            {Words({"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}),
             Attributes::NoSixel,
             {},
             PictureProtocol::Iterm                                                                                                  },
 // Sixels when the terminal says so, whatever the database.
            {                          Words({"TERM=xterm-256color"}),   Attributes::Sixel,              {},   PictureProtocol::Sixel},
            {                          Words({"TERM=xterm-256color"}), Attributes::NoSixel,              {}, PictureProtocol::Symbols},
            {                          Words({"TERM=xterm-256color"}),  Attributes::Silent,              {}, PictureProtocol::Symbols},
 // The database's sixels count only when the terminal did not answer.
            {                                    Words({"TERM=foot"}),  Attributes::Silent,              {},   PictureProtocol::Sixel},
            {                                    Words({"TERM=foot"}), Attributes::NoSixel,              {}, PictureProtocol::Symbols},
            {                                   Words({"TERM=linux"}),  Attributes::Silent,              {}, PictureProtocol::Symbols},
            {                                               Words({}),  Attributes::Silent,              {}, PictureProtocol::Symbols},
 // The command line wins both ways.
            {                             Words({"TERM=xterm-kitty"}),
             Attributes::Sixel,
             PictureProtocol::Symbols,
             PictureProtocol::Symbols                                                                                                },
            {                                   Words({"TERM=linux"}),
             Attributes::NoSixel,
             PictureProtocol::Sixel,
             PictureProtocol::Sixel                                                                                                  },
            {                          Words({"TERM=xterm-256color"}),
             Attributes::Silent,
             PictureProtocol::Kitty,
             PictureProtocol::Kitty                                                                                                  },
            {                          Words({"TERM=xterm-256color"}),
             Attributes::Silent,
             PictureProtocol::Iterm,
             PictureProtocol::Iterm                                                                                                  },
    };
    for (const Case& c : cases) {
        frontends::TerminalFacts facts = frontends::LookUpTerminal(c.environment);
        // The lookup supplies what the environment tells, and the two fields set here play the
        // terminal's answer. Silent leaves both false, NoSixel sets the first alone, Sixel sets
        // both.
        facts.attributes_seen = c.attributes != Attributes::Silent;
        facts.attributes_sixel = c.attributes == Attributes::Sixel;
        const PictureProtocol chosen = frontends::ChoosePictureProtocol(c.forced, facts);
        // The vector of strings has no stream operator, so googletest's printer puts the
        // environment into the message.
        EXPECT_EQ(chosen, c.expected) << testing::PrintToString(c.environment) << " attributes "
                                      << static_cast<int>(c.attributes) << ": " << Name(chosen);
    }
}

TEST(PictureModes, EnvironmentValueMatchesWholeNames)
{
    // TERMINAL comes first and begins with TERM, so a lookup that compared just the beginning of
    // the entry would stop there and return the wrong value.
    const std::vector<std::string> environment = Words({"TERMINAL=x", "TERM=linux", "TERM2=y"});
    EXPECT_EQ(frontends::EnvironmentValue(environment, "TERM"), "linux");
    // A name that is a mere prefix of others counts as absent, and an absent variable reads as an
    // empty string.
    EXPECT_EQ(frontends::EnvironmentValue(environment, "TER"), "");
    EXPECT_EQ(frontends::EnvironmentValue(environment, "COLORTERM"), "");
}

} // namespace
