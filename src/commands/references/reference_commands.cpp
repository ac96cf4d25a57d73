#include "commands/references/reference_commands.h"

namespace vellumark {

std::vector<CommandHandler> reference_commands() { return {}; }

}  // namespace vellumark
