#include "commands/desktop/desktop_commands.h"

#include <string>

namespace vellumark {
namespace {

// The platform this build is made for; it never changes while the program runs.
struct RuntimePlatform {
  std::string os = "linux";
  std::string arch = "x86_64";
};

constexpr auto record_description(records::Tag<RuntimePlatform>) {
  return records::describe<RuntimePlatform>("RuntimePlatform",
                                            records::field("os", &RuntimePlatform::os),
                                            records::field("arch", &RuntimePlatform::arch));
}

RuntimePlatform runtime_platform(const CommandContext&, const contract::RuntimePlatformArguments&) {
  return {};
}

}  // namespace

std::vector<CommandHandler> desktop_commands() { return {command(runtime_platform)}; }

}  // namespace vellumark
