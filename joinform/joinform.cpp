#include "joinform/joinform.h"

#include <string>
#include <vector>

#include "joinform/comment_box.h"
#include "joinform/fader.h"
#include "joinform/platform.h"
#include "joinform/program_flow.h"
#include "joinform/questionnaire.h"
#include "joinform/screen_services.h"

namespace joinform {

int Run(pc::Machine& machine)
{
    pc::Bind(&machine);

    std::vector<std::string> arguments;
    if (!dos::ParamStr(0).empty() || dos::ParamCount() > 0) {
        for (int i = 0; i <= dos::ParamCount(); ++i) {
            arguments.push_back(dos::ParamStr(i));
        }
    }
    // The old file object goes before the run time forgets its files.
    ResetQuestionnaire();
    dos::ResetRunTime();
    dos::SetCommandLine(arguments);
    console::ResetConsole();
    ResetFader();
    ResetScreenServices();
    ResetCommentBox();
    ResetProgramFlow();

    try {
        return RunProgram();
    } catch (const pc::ProgramExit& exit) {
        return exit.code;
    }
}

} // namespace joinform
