#include "commands/history/commit_inspection_commands.h"

namespace vellumark {

std::vector<CommandHandler> commit_inspection_commands() { return {}; }

}  // namespace vellumark
