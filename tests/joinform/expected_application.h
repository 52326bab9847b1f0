#pragma once

#include <string>
#include <vector>

namespace joinform_test {

// What the questionnaire asks for a role (1 to 6), in order, and the heading of the role's own
// list: the file's layout as the applicant's reviewers expect it.
struct RoleQuestions {
    std::vector<std::string> general;
    std::string heading;
    std::vector<std::string> own;
};

RoleQuestions QuestionsFor(int role);

// The application file for answers given in order (general questions first) and five comment
// rows (each padded to 48 characters here).
std::string ExpectedApplication(int role,
                                const std::vector<std::string>& answers,
                                const std::vector<std::string>& comment_rows);

int CountLines(const std::string& text);

} // namespace joinform_test
