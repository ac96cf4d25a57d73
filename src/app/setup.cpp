#include "app/setup.h"

#include "claude/claude_session_registry.h"
#include "codex/codex_session_registry.h"
#include "configuration/tool_config.h"
#include "diagnostics/diagnostics_log.h"
#include "git_command/bundled_git.h"
#include "git_command/operation_log.h"
#include "history/commit_index/commit_index_store.h"
#include "history/search_text_store.h"
#include "history/totals_ahead.h"
#include "history/totals_store.h"
#include "lib/set_once.h"
#include "platform/app_folders.h"
#include "remote_actions/remote_tag_listing.h"
#include "terminal/terminal_manager.h"
#include "working_tree/kept_line_counts.h"

namespace vellumark {
namespace {

SetOnce<platform::AppHandle>& global_app_handle_slot() {
  static SetOnce<platform::AppHandle> slot;
  return slot;
}

std::vector<const char*> c_arguments(const std::vector<std::string>& argv) {
  std::vector<const char*> pointers;
  pointers.reserve(argv.size());
  for (const std::string& arg : argv) pointers.push_back(arg.c_str());
  return pointers;
}

}  // namespace

void end_app_background_work() {
  end_remote_tag_refreshes();
  stop_totals_ahead();
}

std::optional<std::filesystem::path> launch_path_argument(const std::vector<std::string>& argv) {
  std::optional<std::filesystem::path> missing;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    if (argv[i] == "-v" || argv[i].empty()) continue;
    std::error_code error;
    if (std::filesystem::exists(argv[i], error)) return std::filesystem::path(argv[i]);
    // A path that names nothing is still what the user asked to open: the open says so.
    if (!missing && !argv[i].starts_with('-')) missing = std::filesystem::path(argv[i]);
  }
  return missing;
}

platform::AppHandle global_app_handle() {
  const platform::AppHandle* handle = global_app_handle_slot().get();
  return handle ? *handle : nullptr;
}

std::expected<std::shared_ptr<AppState>, std::string> setup_app(const platform::AppHandle& app,
                                                                const LaunchArguments& launch) {
  if (app->has_window("main")) {
    if (auto frame = app->set_window_decorations("main", false); !frame) {
      return std::unexpected(frame.error());
    }
  }
  auto data_dir = app->app_data_dir();
  if (!data_dir) return std::unexpected(data_dir.error());

  std::optional<ToolConfigLoadNote> corrupt_settings = load_tool_config(*data_dir);
  auto argv = c_arguments(launch.argv);
  init_app_diagnostics(*data_dir,
                       command_line_has_verbose_flag(static_cast<int>(argv.size()), argv.data()));
  if (corrupt_settings) record_set_aside(*corrupt_settings);

  auto resource_dir = app->resource_dir();
  if (!resource_dir) return std::unexpected(resource_dir.error());
  resolve_bundled_git(*resource_dir);
  // Long history walks keep what they learn of a repository's commits in the cache folder, and
  // so do the line totals of the commits its pages show, which the pages below the one shown
  // count ahead of the scroll, and the texts a search of the history looks for words in.
  if (auto cache = platform::default_app_cache_dir()) {
    set_commit_index_folder(*cache / "commit-index");
    set_totals_store_folder(*cache / "line-totals");
    set_search_text_folder(*cache / "search-texts");
  }
  set_totals_ahead(true);
  // A status poll of thousands of changes answers once git's status is read, with the counts
  // finished by then; the rest follow in the next poll, which the window makes soon.
  set_unstaged_counts_deferred(true);

  global_app_handle_slot().set(app);
  auto state = std::make_shared<AppState>();
  // The reference listing serves remote tags from the cache; a refresh announces itself.
  install_remote_tag_refresh(
      [](const std::filesystem::path& repository) {
        if (platform::AppHandle handle = global_app_handle()) {
          (void)handle->emit_event("repository-remote-tags-updated",
                                   remote_tags_updated_payload(repository));
        }
      },
      state->repository_caches);
  record_app_diagnostic("app_start", "version=" VELLUMARK_VERSION);

  if (auto log = load_git_operation_log(*data_dir / "git-operation-log.json"); !log) {
    return std::unexpected(log.error());
  }

  state->claude_sessions = claude::new_claude_session_registry();
  state->repository_settings.settings_path = *data_dir / "repositories.json";
  state->repository_settings.launch_path = launch_path_argument(launch.argv);
  state->terminals = std::make_shared<terminal::TerminalManager>();
  state->codex_sessions = codex::new_codex_session_registry();
  return state;
}

}  // namespace vellumark
