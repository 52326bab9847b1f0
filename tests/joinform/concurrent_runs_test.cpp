#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "expected_application.h"
#include "joinform/questionnaire.h"
#include "joinform_test_support.h"

namespace joinform_test {
namespace {

// Everything a run leaves to be seen: the screens at its key waits, its end, its console
// output, its waits and its application file.
struct Outcome {
    int exit_code = -1;
    std::vector<Screen> screens_at_key_waits;
    Screen final_screen{};
    std::string console_output;
    std::vector<int> delays_ms;
    uint64_t clock_ms = 0;
    std::string file;
};

// A whole application for the role, with answers and comments of that role's own.
std::vector<pc::KeyStroke> KeysFor(int role)
{
    std::vector<pc::KeyStroke> keys = {Key(' ')};
    for (int i = 1; i < role; ++i) {
        keys.push_back(Down);
    }
    keys.push_back(Enter);
    const RoleQuestions questions = QuestionsFor(role);
    const std::size_t asked = questions.general.size() + questions.own.size();
    for (std::size_t k = 0; k < asked; ++k) {
        const auto typed = Text("answer " + std::to_string(k) + " of role " + std::to_string(role));
        keys.insert(keys.end(), typed.begin(), typed.end());
        keys.push_back(Enter);
    }
    keys.push_back(Enter); // "Press [enter]..."
    const auto comment = Text("Role " + std::to_string(role) + " says hello.");
    keys.insert(keys.end(), comment.begin(), comment.end());
    keys.push_back(Enter);
    keys.push_back(Enter);
    keys.push_back(Key(' ')); // the closing screen
    return keys;
}

// One run on a machine of its own. The application file is read by the caller once every run
// has ended, since the runs share the current directory.
Outcome RunRole(int role)
{
    Outcome outcome;
    Rig rig;
    rig.host.on_key_wait = [&outcome](pc::Machine& machine) {
        outcome.screens_at_key_waits.push_back(Snapshot(machine));
    };
    rig.host.Script(KeysFor(role));
    outcome.exit_code = rig.RunProgram();
    outcome.final_screen = Snapshot(rig.machine);
    outcome.console_output = rig.host.ConsoleOutput();
    outcome.delays_ms = rig.host.delays_ms;
    outcome.clock_ms = rig.machine.clock.NowMs();
    return outcome;
}

void ReadFilesAndRemove(std::vector<Outcome>& outcomes)
{
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const std::string name(joinform::ApplicationFileName(static_cast<int>(i) + 1));
        outcomes[i].file = ReadWholeFile(name);
        std::remove(name.c_str());
    }
}

void ExpectSame(const Outcome& together, const Outcome& alone)
{
    EXPECT_EQ(together.exit_code, alone.exit_code);
    ASSERT_EQ(together.screens_at_key_waits.size(), alone.screens_at_key_waits.size());
    for (std::size_t k = 0; k < alone.screens_at_key_waits.size(); ++k) {
        ASSERT_EQ(CompareScreens(together.screens_at_key_waits[k], alone.screens_at_key_waits[k]),
                  "")
                << "key wait " << k;
    }
    EXPECT_EQ(CompareScreens(together.final_screen, alone.final_screen), "");
    EXPECT_EQ(together.console_output, alone.console_output);
    EXPECT_EQ(together.delays_ms, alone.delays_ms);
    EXPECT_EQ(together.clock_ms, alone.clock_ms);
    EXPECT_EQ(together.file, alone.file);
}

// Each run owns its machine, console, run time and program state: six applications filled in
// at once, one per role and thread, see and write what each sees and writes alone.
TEST(ConcurrentRuns, SixRunsInSixThreadsEqualEachRunAlone)
{
    constexpr int Roles = 6;
    TemporaryDirectory directory;
    std::vector<Outcome> alone;
    for (int role = 1; role <= Roles; ++role) {
        alone.push_back(RunRole(role));
    }
    ReadFilesAndRemove(alone);
    for (int role = 1; role <= Roles; ++role) {
        const Outcome& outcome = alone[static_cast<std::size_t>(role - 1)];
        ASSERT_EQ(outcome.exit_code, 0) << "role " << role;
        ASSERT_FALSE(outcome.file.empty()) << "role " << role;
    }

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<Outcome> together(Roles);
        std::vector<std::thread> threads;
        for (int role = 1; role <= Roles; ++role) {
            threads.emplace_back([&together, role] {
                together[static_cast<std::size_t>(role - 1)] = RunRole(role);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        ReadFilesAndRemove(together);
        for (int role = 1; role <= Roles; ++role) {
            SCOPED_TRACE("role " + std::to_string(role));
            ExpectSame(together[static_cast<std::size_t>(role - 1)],
                       alone[static_cast<std::size_t>(role - 1)]);
        }
    }
}

} // namespace
} // namespace joinform_test
