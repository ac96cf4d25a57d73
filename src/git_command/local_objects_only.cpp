#include "git_command/local_objects_only.h"

#include <array>
#include <string_view>

namespace vellumark {
namespace {

// A protocol's own setting wins over "protocol.allow", so each one git knows is named; given
// on the command line, they win over the user's configuration and reach the fetch git starts.
constexpr std::array<std::string_view, 7> kRefusedTransports = {
    "protocol.allow=never",     "protocol.file.allow=never", "protocol.git.allow=never",
    "protocol.ssh.allow=never", "protocol.http.allow=never", "protocol.https.allow=never",
    "protocol.ext.allow=never",
};

}  // namespace

GitRun local_objects_only(GitRun run) {
  GitArguments leading;
  leading.reserve(kRefusedTransports.size() * 2 + run.arguments.size());
  for (std::string_view setting : kRefusedTransports) {
    leading.emplace_back("-c");
    leading.emplace_back(setting);
  }
  leading.insert(leading.end(), std::make_move_iterator(run.arguments.begin()),
                 std::make_move_iterator(run.arguments.end()));
  run.arguments = std::move(leading);
  run.environment.emplace_back("GIT_NO_LAZY_FETCH", "1");
  return run;
}

}  // namespace vellumark
