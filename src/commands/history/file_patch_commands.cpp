#include "commands/history/file_patch_commands.h"

namespace vellumark {

std::vector<CommandHandler> file_patch_commands() { return {}; }

}  // namespace vellumark
