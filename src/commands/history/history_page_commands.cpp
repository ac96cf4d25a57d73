#include "commands/history/history_page_commands.h"

namespace vellumark {

std::vector<CommandHandler> history_page_commands() { return {}; }

}  // namespace vellumark
