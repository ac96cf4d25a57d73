#include "history_actions/rewrite_bookkeeping.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_update_ref.h"
#include "history_actions/history_action_git.h"
#include "repository/inspect_repository.h"
#include "state_files/atomic_file.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::string_view kRewordFile = "vellumark/rebase-reword.json";
constexpr std::string_view kAutostashFile = "vellumark/squash-stash.json";
constexpr std::string_view kSafetyRefPrefix = "refs/vellumark/rebase-backups/";

Result<std::filesystem::path> git_file_path(const std::filesystem::path& repository,
                                            std::string_view name) {
  GitOutput output = VM_TRY(run_git_read(git_path_run(repository, std::string(name))));
  std::filesystem::path path(
      std::string(trim_unicode_space(text::to_utf8_lossy(output.stdout_bytes))));
  return path.is_relative() ? repository / path : path;
}

// The state file parsed; none when it is missing or not the state's form.
std::optional<nlohmann::json> read_reword_state(const std::filesystem::path& repository) {
  Result<std::filesystem::path> path = rebase_reword_file_path(repository);
  if (!path) return std::nullopt;
  std::ifstream file(*path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  nlohmann::json state = nlohmann::json::parse(text.str(), nullptr, false);
  if (!state.is_object() || !state.contains("safetyRef") || !state["safetyRef"].is_string() ||
      !state.contains("originalHead") || !state["originalHead"].is_string()) {
    return std::nullopt;
  }
  return state;
}

}  // namespace

Result<std::filesystem::path> rebase_reword_file_path(const std::filesystem::path& repository) {
  return git_file_path(repository, kRewordFile);
}

std::optional<InteractiveRebaseRefs> read_interactive_rebase_state(
    const std::filesystem::path& repository) {
  Result<RepositorySnapshot> snapshot = inspect_repository_retrying(repository);
  if (!snapshot || snapshot->repository_state != RepositoryState::Rebase) return std::nullopt;
  std::optional<nlohmann::json> state = read_reword_state(repository);
  if (!state) return std::nullopt;
  return InteractiveRebaseRefs{(*state)["safetyRef"].get<std::string>(),
                               (*state)["originalHead"].get<std::string>()};
}

bool has_pending_reword_message(const std::filesystem::path& repository) {
  std::optional<nlohmann::json> state = read_reword_state(repository);
  if (!state || !state->contains("rewordMessages")) return false;
  const nlohmann::json& messages = (*state)["rewordMessages"];
  return messages.is_array() && !messages.empty();
}

void discard_skipped_reword(const std::filesystem::path& repository) {
  if (!has_pending_reword_message(repository)) return;
  Result<std::filesystem::path> path = rebase_reword_file_path(repository);
  if (!path) return;
  auto lock = StateFileLock::acquire(*path);
  if (!lock) return;
  std::optional<nlohmann::json> state = read_reword_state(repository);
  if (!state || !state->contains("rewordMessages")) return;
  nlohmann::json& messages = (*state)["rewordMessages"];
  if (!messages.is_array() || messages.empty() || !messages[0].is_object()) return;
  Result<std::optional<std::string>> skipped = resolve_revision(repository, "REBASE_HEAD");
  const nlohmann::json& commit = messages[0]["commit"];
  if (!skipped || !*skipped || !commit.is_string() || commit.get<std::string>() != **skipped) {
    return;
  }
  messages.erase(messages.begin());
  (void)write_file_atomically(*lock, sibling_temp_path(*path), state->dump());
}

void clear_interactive_rebase_state(const std::filesystem::path& repository) {
  Result<std::filesystem::path> path = rebase_reword_file_path(repository);
  if (!path) return;
  if (std::optional<nlohmann::json> state = read_reword_state(repository)) {
    std::string safety_ref = (*state)["safetyRef"].get<std::string>();
    std::string original_head = (*state)["originalHead"].get<std::string>();
    if (safety_ref.starts_with(kSafetyRefPrefix)) {
      (void)run_history_action_git(repository, delete_ref_arguments(safety_ref, original_head));
    }
  }
  std::error_code ignored;
  std::filesystem::remove(*path, ignored);
}

Result<void> restore_history_action_autostash(const std::filesystem::path& repository) {
  std::filesystem::path path = VM_TRY(git_file_path(repository, kAutostashFile));
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return {};
  return std::unexpected(
      refusal("a history action's automatic stash is pending; apply it from the stash list"));
}

}  // namespace vellumark
