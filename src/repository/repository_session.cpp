#include "repository/repository_session.h"

#include <algorithm>
#include <filesystem>

#include "repository/inspect_repository.h"
#include "repository/repository_settings.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

std::string missing_repository_name(const std::string& path) {
  std::string last = std::filesystem::path(path).filename().native();
  if (last.empty() || !text::is_valid_utf8(last)) return "Missing repository";
  return last;
}

bool is_repository_folder(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(folder / ".git", error))) return true;
  return std::filesystem::is_regular_file(folder / "HEAD", error) &&
         std::filesystem::is_directory(folder / "objects", error) &&
         std::filesystem::is_directory(folder / "refs", error);
}

bool holds_path(const std::vector<std::string>& paths, const std::string& path) {
  return std::ranges::any_of(paths,
                             [&](const std::string& entry) { return same_path(entry, path); });
}

constexpr int kRestoreAttempts = 3;

// The command line's path against the working directory, without "." parts or a trailing
// separator (".." stays: behind a link it means something else); as written when the working
// directory cannot be read.
std::string absolute_launch_path(const std::filesystem::path& launch) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(launch, error);
  if (error) return launch.native();
  std::filesystem::path cleaned;
  for (const std::filesystem::path& part : absolute) {
    if (part != "." && !part.empty()) cleaned /= part;
  }
  return cleaned.native();
}

struct RestoredTabs {
  std::vector<RepositorySnapshot> open;
  std::optional<RepositorySnapshot> current;
};

// The tabs a bootstrap restores from the settings: the open paths (or the last repository) that
// can still be inspected, with the launch repository in its place or at the end, and the
// current one among them.
RestoredTabs restore_tabs(const RepositorySettings& settings,
                          const std::optional<RepositorySnapshot>& launched) {
  std::vector<std::string> candidates = settings.open_paths;
  if (candidates.empty() && settings.last_repository) candidates = {*settings.last_repository};
  RestoredTabs tabs;
  for (const std::string& candidate : candidates) {
    if (auto snapshot = inspect_repository_retrying(candidate)) {
      tabs.open.push_back(std::move(*snapshot));
    }
  }
  std::optional<std::string> target =
      settings.active_repository ? settings.active_repository : settings.last_repository;
  if (launched) {
    auto same = std::ranges::find_if(tabs.open, [&](const RepositorySnapshot& snapshot) {
      return same_path(snapshot.path, launched->path);
    });
    if (same != tabs.open.end()) {
      *same = *launched;
    } else {
      tabs.open.push_back(*launched);
    }
    target = launched->path;
  }
  if (target) {
    auto found = std::ranges::find_if(tabs.open, [&](const RepositorySnapshot& snapshot) {
      return same_path(snapshot.path, *target);
    });
    if (found != tabs.open.end()) tabs.current = *found;
  }
  if (!tabs.current && !tabs.open.empty()) tabs.current = tabs.open.front();
  return tabs;
}

// The settings with the restored tabs: open in tab order, the current one active and last, and
// all of them at the front of the recent list, the current one first.
RepositorySettings remember_restored_tabs(RepositorySettings settings, const RestoredTabs& tabs) {
  settings.version = 2;
  settings.open_paths.clear();
  for (const RepositorySnapshot& snapshot : tabs.open) settings.open_paths.push_back(snapshot.path);
  settings.active_repository = tabs.current ? std::optional(tabs.current->path) : std::nullopt;
  settings.last_repository = settings.active_repository;
  for (auto it = tabs.open.rbegin(); it != tabs.open.rend(); ++it) {
    push_recent_path(settings.recent_paths, it->path);
  }
  if (tabs.current) push_recent_path(settings.recent_paths, tabs.current->path);
  return settings;
}

}  // namespace

Result<std::optional<std::string>> find_repository_root(const std::string& path) {
  std::error_code error;
  auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return std::nullopt;
  if (!std::filesystem::is_directory(status)) {
    return std::unexpected(AppError::not_a_repository(path));
  }
  // Up through the parents as the text names them, without asking the file system.
  for (std::filesystem::path folder(path); !folder.empty(); folder = folder.parent_path()) {
    if (is_repository_folder(folder)) return std::optional<std::string>(folder.native());
    if (folder == folder.parent_path()) break;
  }
  return std::unexpected(AppError::not_a_repository(path));
}

Result<void> store_repository_session(RepositorySettingsStore& store,
                                      const std::vector<std::string>& paths,
                                      const std::optional<std::string>& active_path) {
  std::vector<std::string> open;
  for (const std::string& path : paths) {
    std::optional<std::string> root = VM_TRY(find_repository_root(path));
    if (root && !holds_path(open, *root)) open.push_back(*root);
  }
  std::optional<std::string> active;
  if (active_path) {
    active = VM_TRY(find_repository_root(*active_path));
    if (active && !holds_path(open, *active)) {
      return std::unexpected(
          AppError::refused("active repository is not present in the open tab session"));
    }
  }
  LockedRepositorySettings file = VM_TRY(LockedRepositorySettings::lock(store));
  RepositorySettings settings = VM_TRY(file.load());
  settings.open_paths = std::move(open);
  settings.active_repository = active;
  settings.last_repository = active;
  settings.version = 2;
  return file.save(settings);
}

Result<std::vector<RecentRepository>> forget_recent_repository(RepositorySettingsStore& store,
                                                               const std::string& path) {
  RepositorySettings settings;
  {
    LockedRepositorySettings file = VM_TRY(LockedRepositorySettings::lock(store));
    settings = VM_TRY(file.load());
    // The listed path is what the interface passes back: it is compared as given, so the entry of
    // a repository that was moved or deleted can be removed too.
    std::erase_if(settings.recent_paths,
                  [&](const std::string& entry) { return same_path(entry, path); });
    if (settings.last_repository && same_path(*settings.last_repository, path)) {
      settings.last_repository.reset();
    }
    VM_TRY(file.save(settings));
  }
  // Inspected with the file's lock let go: other processes need not wait for it.
  return build_recent_repository_entries(settings.recent_paths);
}

std::vector<RecentRepository> build_recent_repository_entries(
    const std::vector<std::string>& paths, const RepositorySnapshot* just_inspected) {
  std::vector<RecentRepository> entries;
  for (const std::string& path : paths) {
    // The repository just opened is listed with the snapshot already taken.
    Result<RepositorySnapshot> snapshot = just_inspected && path == just_inspected->path
                                              ? Result<RepositorySnapshot>(*just_inspected)
                                              : inspect_repository_retrying(path);
    if (snapshot) {
      entries.push_back({path, snapshot->name, true, std::move(*snapshot)});
    } else {
      entries.push_back({path, missing_repository_name(path), false, std::nullopt});
    }
  }
  return entries;
}

Result<RepositoryBootstrapState> restore_repository_session(RepositorySettingsStore& store) {
  RepositorySettings seen = VM_TRY(load_repository_settings(store));
  std::optional<RepositorySnapshot> launched;
  std::optional<LaunchFailure> launch_failure;
  if (auto launch = std::exchange(store.launch_path, std::nullopt)) {
    // Absolute, so that the message and an initialisation it asks for mean one folder.
    std::string target = absolute_launch_path(*launch);
    if (auto snapshot = inspect_repository_retrying(target)) {
      launched = std::move(*snapshot);
    } else {
      launch_failure = LaunchFailure{target, format_app_error(snapshot.error())};
    }
  }
  // The tabs are inspected without the file's lock, which other processes may be waiting for;
  // when the file changed meanwhile, they are chosen again from what it holds now.
  for (int attempt = 1;; ++attempt) {
    RestoredTabs tabs = restore_tabs(seen, launched);
    LockedRepositorySettings file = VM_TRY(LockedRepositorySettings::lock(store));
    RepositorySettings now = VM_TRY(file.load());
    if (now != seen && attempt < kRestoreAttempts) {
      seen = std::move(now);
      continue;
    }
    // On the last attempt the tabs stand, over the recent list as it is now.
    RepositorySettings settings = remember_restored_tabs(std::move(now), tabs);
    VM_TRY(file.save(settings));
    return RepositoryBootstrapState{std::move(tabs.current), std::move(tabs.open),
                                    build_recent_repository_entries(settings.recent_paths),
                                    launch_failure};
  }
}

Result<OpenedRepositoryState> open_repository_at(RepositorySettingsStore& store,
                                                 const std::string& path) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  RepositorySettings settings = VM_TRY(remember_opened_repository(store, snapshot.path));
  std::vector<RecentRepository> recent =
      build_recent_repository_entries(settings.recent_paths, &snapshot);
  return OpenedRepositoryState{std::move(snapshot), std::move(recent)};
}

}  // namespace vellumark
