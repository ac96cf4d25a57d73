#include "commands/desktop/desktop_commands.h"

namespace vellumark {
namespace {

// The platform this build is made for; it never changes while the program runs.
CommandOutcome runtime_platform(const CommandContext&, const records::ArgumentReader&) {
  return std::string(R"({"os":"linux","arch":"x86_64"})");
}

}  // namespace

std::vector<CommandHandler> desktop_commands() { return {{"runtime_platform", runtime_platform}}; }

}  // namespace vellumark
