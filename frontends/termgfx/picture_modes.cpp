/*
 * Settles which protocol carries pictures to the terminal. The environment words go through
 * chafa's terminal database, which fills in the facts it knows; the caller can add what the
 * terminal itself answered, and the choice is then made from those facts alone unless one is
 * forced.
 */
#include "picture_modes.h"

#include <chafa.h>

extern char** environ;

namespace frontends {

std::string_view EnvironmentValue(const std::vector<std::string>& environment,
                                  std::string_view name)
{
    for (const std::string& word : environment) {
        // The size test makes the index of "=" valid, and the "=" test keeps TERM from matching
        // TERM_PROGRAM. The first match wins.
        if (word.size() > name.size() && word.compare(0, name.size(), name) == 0 &&
            word[name.size()] == '=') {
            // The view points into the caller's word, so it must not outlive or survive a change
            // to that string.
            return std::string_view(word).substr(name.size() + 1);
        }
    }
    return {};
}

std::vector<std::string> ProcessEnvironment()
{
    std::vector<std::string> words;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        words.emplace_back(*entry);
    }
    return words;
}

TerminalFacts LookUpTerminal(const std::vector<std::string>& environment)
{
    std::vector<gchar*> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string& word : environment) {
        envp.push_back(const_cast<gchar*>(word.c_str()));
    }
    // The array borrows the strings' own storage; chafa finds its end by this null.
    envp.push_back(nullptr);
    ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), envp.data());
    TerminalFacts facts;
    if (info != nullptr) {
        facts.kitty = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
        facts.iterm = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE);
        facts.sixel_listed = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS);
        chafa_term_info_unref(info);
    }
    return facts;
}

PictureProtocol ChoosePictureProtocol(std::optional<PictureProtocol> forced,
                                      const TerminalFacts& facts)
{
    if (forced) {
        return *forced;
    }
    if (facts.kitty) {
        return PictureProtocol::Kitty;
    }
    if (facts.iterm) {
        return PictureProtocol::Iterm;
    }
    // An answer from the terminal overrules the database in both directions: a listed terminal
    // that answers without sixels gets symbols.
    if (facts.attributes_seen ? facts.attributes_sixel : facts.sixel_listed) {
        return PictureProtocol::Sixel;
    }
    return PictureProtocol::Symbols;
}

} // namespace frontends
