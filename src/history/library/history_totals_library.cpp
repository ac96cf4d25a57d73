#include "history/library/history_totals_library.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <git2.h>

#include "history/library/history_read_candidate.h"
#include "history/library/library_reasons.h"
#include "text/utf8.h"
#include "working_tree/status_library/libgit2_status.h"

namespace vellumark {
namespace {

using history_library::Commit;
using history_library::ConfigIterator;
using history_library::libgit2_failure;
using history_library::reason;

template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, libgit2::HandleDeleter<T, Free>>;
using Tree = Owned<git_tree, git_tree_free>;
using TreeEntry = Owned<git_tree_entry, git_tree_entry_free>;
using Diff = Owned<git_diff, git_diff_free>;
using Patch = Owned<git_patch, git_patch_free>;
using Blob = Owned<git_blob, git_blob_free>;
using Index = Owned<git_index, git_index_free>;

constexpr std::string_view kCustomDiffConfiguration =
    "Custom diff configuration requires CLI history totals";
constexpr std::string_view kCustomAttributes = "Custom attributes require CLI history totals";
constexpr std::string_view kIndexedAttributes = "Indexed attributes require CLI history totals";
constexpr std::string_view kTypeChanges = "Type changes/gitlinks require CLI history totals";
constexpr std::string_view kMissingPath = "Missing history diff path";
constexpr std::string_view kTreeAttributes = "Tree attributes require CLI history totals";
constexpr std::string_view kWorktreeAttributes = "Worktree attributes require CLI history totals";
constexpr std::string_view kObjectFormat = "SHA-256 repositories require CLI history totals";
// Small added or deleted files are counted straight from the blob.
constexpr git_object_size_t kDirectCountBytes = 65'536;

std::unexpected<AppError> refuse(std::string_view text) { return std::unexpected(reason(text)); }
std::unexpected<AppError> failed() { return std::unexpected(libgit2_failure()); }

bool path_join_exists(const std::filesystem::path& base, std::string_view relative) {
  return owned_path_exists(base / std::filesystem::path(relative));
}

// A key of the "diff" section itself (not of a named driver) or one of the settings that
// change what git treats as text.
bool changes_git_counting(std::string_view name) {
  if (name == "core.attributesfile" || name == "core.bigfilethreshold") return true;
  return name.starts_with("diff.") && name.find('.', 5) == std::string_view::npos;
}

Result<void> check_configuration(git_repository* repository) {
  git_config* raw_config = nullptr;
  if (git_repository_config(&raw_config, repository) != 0) return failed();
  libgit2::Config config(raw_config);
  git_config_iterator* raw_iterator = nullptr;
  if (git_config_iterator_new(&raw_iterator, config.get()) != 0) return failed();
  ConfigIterator iterator(raw_iterator);
  for (;;) {
    git_config_entry* entry = nullptr;
    int code = git_config_next(&entry, iterator.get());
    if (code == GIT_ITEROVER) break;
    if (code != 0) return failed();
    std::string_view name = entry->name;
    if (!text::is_valid_utf8(name)) return refuse("Configuration name is not UTF-8");
    if (changes_git_counting(name)) return refuse(kCustomDiffConfiguration);
  }
  // Ids of another length cannot be parsed here; git counts them.
  libgit2::Buffer format;
  int code = git_config_get_string_buf(format.get(), config.get(), "extensions.objectformat");
  if (code == 0 && std::string_view(format.text()) != "sha1") return refuse(kObjectFormat);
  if (code != 0 && code != GIT_ENOTFOUND) return failed();
  return {};
}

std::optional<std::filesystem::path> user_attributes_file() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"))
    return std::filesystem::path(xdg) / "git/attributes";
  const char* home = std::getenv("HOME");
  if (!home) home = std::getenv("USERPROFILE");
  if (!home) return std::nullopt;
  return std::filesystem::path(home) / ".config" / "git/attributes";
}

Result<void> check_attribute_files(git_repository* repository) {
  std::filesystem::path git_dir = git_repository_path(repository);
  std::filesystem::path common = git_repository_commondir(repository);
  if (owned_path_exists(git_dir / "info/attributes") ||
      owned_path_exists(common / "info/attributes") || owned_path_exists("/etc/gitattributes"))
    return refuse(kCustomAttributes);
  if (auto user = user_attributes_file(); user && owned_path_exists(*user))
    return refuse(kCustomAttributes);
  return {};
}

Result<void> check_index(git_repository* repository) {
  git_index* raw_index = nullptr;
  if (git_repository_index(&raw_index, repository) != 0) return failed();
  Index index(raw_index);
  std::size_t count = git_index_entrycount(index.get());
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view path = git_index_get_byindex(index.get(), i)->path;
    std::size_t slash = path.rfind('/');
    if (path.substr(slash == std::string_view::npos ? 0 : slash + 1) == ".gitattributes")
      return refuse(kIndexedAttributes);
  }
  return {};
}

bool tree_has_path(git_tree* tree, const std::string& path) {
  if (!tree) return false;
  git_tree_entry* raw_entry = nullptr;
  if (git_tree_entry_bypath(&raw_entry, tree, path.c_str()) != 0) return false;
  TreeEntry entry(raw_entry);
  return true;
}

// The working tree is looked at once per folder for the whole call; the trees once per folder
// and commit.
class AttributeFolders {
 public:
  explicit AttributeFolders(git_repository* repository) {
    if (const char* workdir = git_repository_workdir(repository)) workdir_ = workdir;
  }

  void start_commit(git_tree* commit_tree, git_tree* parent_tree) {
    commit_tree_ = commit_tree;
    parent_tree_ = parent_tree;
    seen_in_commit_.clear();
  }

  Result<void> check(std::string_view path) {
    std::string_view folder = path;
    for (;;) {
      std::size_t slash = folder.rfind('/');
      folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
      if (!seen_in_commit_.emplace(folder).second) return {};
      std::string attributes =
          folder.empty() ? std::string(".gitattributes") : std::string(folder) + "/.gitattributes";
      if (tree_has_path(commit_tree_, attributes) || tree_has_path(parent_tree_, attributes))
        return refuse(kTreeAttributes);
      if (workdir_ && seen_in_worktree_.emplace(folder).second &&
          path_join_exists(*workdir_, attributes))
        return refuse(kWorktreeAttributes);
      if (folder.empty()) return {};
    }
  }

 private:
  std::optional<std::filesystem::path> workdir_;
  std::set<std::string, std::less<>> seen_in_worktree_;
  std::set<std::string, std::less<>> seen_in_commit_;
  git_tree* commit_tree_ = nullptr;
  git_tree* parent_tree_ = nullptr;
};

bool is_gitlink(const git_diff_file& file) { return file.mode == GIT_FILEMODE_COMMIT; }

Result<void> check_deltas(git_diff* diff, AttributeFolders& folders) {
  std::size_t count = git_diff_num_deltas(diff);
  for (std::size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    if (delta->status == GIT_DELTA_TYPECHANGE || is_gitlink(delta->old_file) ||
        is_gitlink(delta->new_file))
      return refuse(kTypeChanges);
    for (const git_diff_file* file : {&delta->old_file, &delta->new_file}) {
      if (!file->path) return refuse(kMissingPath);
      VM_TRY(folders.check(file->path));
    }
  }
  return {};
}

// Git's own test: a NUL byte among the first 8,000. libgit2's test also calls text with many
// control characters binary, which git counts.
bool looks_binary_to_git(std::string_view bytes) {
  return bytes.substr(0, 8'000).find('\0') != std::string_view::npos;
}

// Lines as git counts them: line feeds, plus one for a last line without one.
std::uint64_t blob_line_count(git_blob* blob) {
  git_object_size_t size = git_blob_rawsize(blob);
  std::string_view bytes(static_cast<const char*>(git_blob_rawcontent(blob)), size);
  if (bytes.empty() || looks_binary_to_git(bytes)) return 0;
  std::uint64_t lines = 0;
  for (char c : bytes) lines += c == '\n';
  return lines + (bytes.back() != '\n');
}

struct LineTotals {
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
};

Result<LineTotals> count_deltas(git_repository* repository, git_diff* diff) {
  LineTotals totals;
  std::size_t count = git_diff_num_deltas(diff);
  for (std::size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    bool added = delta->status == GIT_DELTA_ADDED;
    bool deleted = delta->status == GIT_DELTA_DELETED;
    if (added || deleted) {
      const git_diff_file& side = added ? delta->new_file : delta->old_file;
      git_blob* raw_blob = nullptr;
      if (git_blob_lookup(&raw_blob, repository, &side.id) != 0) return failed();
      Blob blob(raw_blob);
      if (git_blob_rawsize(blob.get()) <= kDirectCountBytes) {
        (added ? totals.additions : totals.deletions) += blob_line_count(blob.get());
        continue;
      }
    }
    git_patch* raw_patch = nullptr;
    if (git_patch_from_diff(&raw_patch, diff, i) != 0) return failed();
    if (!raw_patch) continue;  // binary or unchanged
    Patch patch(raw_patch);
    if (git_patch_get_delta(patch.get())->flags & GIT_DIFF_FLAG_BINARY) continue;
    std::size_t additions = 0;
    std::size_t deletions = 0;
    if (git_patch_line_stats(nullptr, &additions, &deletions, patch.get()) != 0) return failed();
    totals.additions += additions;
    totals.deletions += deletions;
  }
  return totals;
}

Result<Tree> tree_of_commit(Commit commit) {
  git_tree* raw_tree = nullptr;
  if (git_commit_tree(&raw_tree, commit.get()) != 0) return failed();
  return Tree(raw_tree);
}

Result<Commit> lookup_commit(git_repository* repository, std::string_view id) {
  git_oid oid;
  if (id.size() != GIT_OID_HEXSZ || git_oid_fromstrn(&oid, id.data(), id.size()) != 0)
    return failed();
  git_commit* raw_commit = nullptr;
  if (git_commit_lookup(&raw_commit, repository, &oid) != 0) return failed();
  return Commit(raw_commit);
}

}  // namespace

Result<std::vector<HistoryTotalsEntry>> libgit2_history_totals(
    HistoryReadCandidate& candidate, std::span<const HistoryCommit> commits) {
  git_repository* repository = candidate.repository.get();
  VM_TRY(check_configuration(repository));
  VM_TRY(check_attribute_files(repository));
  VM_TRY(check_index(repository));

  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  options.flags |= GIT_DIFF_INCLUDE_TYPECHANGE | GIT_DIFF_INDENT_HEURISTIC;
  AttributeFolders folders(repository);
  // On a first-parent page the next commit is usually this one's parent: its tree is kept.
  Tree previous_parent_tree;

  std::vector<HistoryTotalsEntry> entries;
  entries.reserve(commits.size());
  for (const HistoryCommit& record : commits) {
    git_error_clear();
    Commit commit = VM_TRY(lookup_commit(repository, record.id));
    unsigned parent_count = git_commit_parentcount(commit.get());
    if (parent_count >= 2) {
      entries.push_back({HistoryTotalsEntry::Kind::merge, 0, 0});
      continue;
    }
    Tree parent_tree;
    if (parent_count == 1) {
      git_commit* raw_parent = nullptr;
      if (git_commit_parent(&raw_parent, commit.get(), 0) != 0) return failed();
      parent_tree = VM_TRY(tree_of_commit(Commit(raw_parent)));
    }
    Tree commit_tree;
    if (previous_parent_tree &&
        git_oid_equal(git_commit_tree_id(commit.get()), git_tree_id(previous_parent_tree.get())))
      commit_tree = std::move(previous_parent_tree);
    else
      commit_tree = VM_TRY(tree_of_commit(std::move(commit)));

    git_diff* raw_diff = nullptr;
    if (git_diff_tree_to_tree(&raw_diff, repository, parent_tree.get(), commit_tree.get(),
                              &options) != 0)
      return failed();
    Diff diff(raw_diff);
    folders.start_commit(commit_tree.get(), parent_tree.get());
    VM_TRY(check_deltas(diff.get(), folders));
    LineTotals totals = VM_TRY(count_deltas(repository, diff.get()));
    entries.push_back({HistoryTotalsEntry::Kind::totals, totals.additions, totals.deletions});
    previous_parent_tree = std::move(parent_tree);
  }
  return entries;
}

}  // namespace vellumark
