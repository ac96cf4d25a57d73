/*
 * Works out the environment a child will see by applying the recorded changes to the inherited
 * one, for a single name or as a whole block.
 */
#include "platform/child_command.h"

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace vellumark::platform {
namespace {

std::string_view entry_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

std::optional<std::string> ChildCommand::environment_value(std::string_view name) const {
  // Searching backwards finds the change that wins; a removal answers none instead of falling
  // through to the inherited value.
  for (auto change = environment_.rbegin(); change != environment_.rend(); ++change) {
    if (change->name == name) return change->value;
  }
  return process_environment_value(name);
}

std::vector<std::string> ChildCommand::environment_block() const {
  std::vector<std::string> block;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    block.emplace_back(*entry);
  }
  for (const EnvironmentChange& change : environment_) {
    // Erasing first keeps a changed name from appearing twice; its new value moves to the end of
    // the block.
    std::erase_if(block,
                  [&](const std::string& entry) { return entry_name(entry) == change.name; });
    if (change.value) block.push_back(change.name + "=" + *change.value);
  }
  return block;
}

}  // namespace vellumark::platform
