#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "termgfx/picture_modes.h"

namespace {

using frontends::ColorDepth;
using frontends::PictureProtocol;

std::vector<std::string> Words(std::initializer_list<const char*> words)
{
    return std::vector<std::string>(words.begin(), words.end());
}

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
    enum class Attributes { Silent, Sixel, NoSixel };
    struct Case {
        std::vector<std::string> environment;
        Attributes attributes;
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
        facts.attributes_seen = c.attributes != Attributes::Silent;
        facts.attributes_sixel = c.attributes == Attributes::Sixel;
        const PictureProtocol chosen = frontends::ChoosePictureProtocol(c.forced, facts);
        EXPECT_EQ(chosen, c.expected) << testing::PrintToString(c.environment) << " attributes "
                                      << static_cast<int>(c.attributes) << ": " << Name(chosen);
    }
}

TEST(PictureModes, ColorDepthFromTermColortermAndTheOverride)
{
    struct Case {
        std::vector<std::string> environment;
        ColorDepth expected;
    };
    const Case cases[] = {
            {                     Words({"TERM=xterm-256color", "COLORTERM=truecolor"}),ColorDepth::Direct                                                                                        },
            {                                  Words({"TERM=xterm", "COLORTERM=24bit"}),     ColorDepth::Direct},
            {                                              Words({"TERM=xterm-direct"}),     ColorDepth::Direct},
            {                                               Words({"TERM=xterm-kitty"}),     ColorDepth::Direct},
            {                  Words({"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}),     ColorDepth::Direct},
            {                                            Words({"TERM=xterm-256color"}), ColorDepth::Indexed256},
            {                            Words({"TERM=tmux-256color", "COLORTERM=yes"}), ColorDepth::Indexed256},
            {                                           Words({"TERM=screen-256color"}), ColorDepth::Indexed256},
            {                                                     Words({"TERM=xterm"}),  ColorDepth::Indexed16},
            {                                                     Words({"TERM=linux"}),  ColorDepth::Indexed16},
            {                                                     Words({"TERM=vt100"}),  ColorDepth::Indexed16},
            {                                                      Words({"TERM=ansi"}),  ColorDepth::Indexed16},
            {                                                                 Words({}),  ColorDepth::Indexed16},
 // The override, for when detection is wrong, either way.
            {                             Words({"TERM=linux", "RIPSHOW_COLORS=24bit"}),     ColorDepth::Direct},
            {Words({"TERM=xterm-256color", "COLORTERM=truecolor", "RIPSHOW_COLORS=16"}),
             ColorDepth::Indexed16                                                                             },
            {                               Words({"TERM=xterm", "RIPSHOW_COLORS=256"}), ColorDepth::Indexed256},
 // An override that means nothing is passed over.
            {                     Words({"TERM=xterm-256color", "RIPSHOW_COLORS=lots"}), ColorDepth::Indexed256},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frontends::ChooseColorDepth(c.environment), c.expected)
                << testing::PrintToString(c.environment);
    }
}

TEST(PictureModes, CharsetFromTheLocale)
{
    using frontends::Charset;
    struct Case {
        std::vector<std::string> environment;
        Charset expected;
    };
    const Case cases[] = {
            {              Words({"LANG=en_US.UTF-8"}),  Charset::Utf8},
            {               Words({"LANG=de_DE.utf8"}),  Charset::Utf8},
            {                  Words({"LANG=C.UTF-8"}),  Charset::Utf8},
            {                                Words({}),  Charset::Utf8},
            {                        Words({"LANG=C"}), Charset::Cp437},
            {                    Words({"LANG=POSIX"}), Charset::Cp437},
            {         Words({"LANG=en_US.ISO-8859-1"}), Charset::Cp437},
 // LC_ALL before LC_CTYPE before LANG; an empty one counts as not set.
            {Words({"LANG=C", "LC_CTYPE=en_US.UTF-8"}),  Charset::Utf8},
            {  Words({"LANG=en_US.UTF-8", "LC_ALL=C"}), Charset::Cp437},
            {             Words({"LC_ALL=", "LANG=C"}), Charset::Cp437},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frontends::ChooseCharset(c.environment), c.expected)
                << testing::PrintToString(c.environment);
    }
}

TEST(PictureModes, EnvironmentValueMatchesWholeNames)
{
    const std::vector<std::string> environment = Words({"TERMINAL=x", "TERM=linux", "TERM2=y"});
    EXPECT_EQ(frontends::EnvironmentValue(environment, "TERM"), "linux");
    EXPECT_EQ(frontends::EnvironmentValue(environment, "TER"), "");
    EXPECT_EQ(frontends::EnvironmentValue(environment, "COLORTERM"), "");
}

} // namespace
