// The libgit2 road of a commit's changed files and note. It answers only where libgit2 is sure
// to agree with git and declines everything else (with the reason), so git can answer instead.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include <fmt/format.h>
#include <git2.h>

#include "history/inspection/commit_files_and_notes.h"
#include "history/inspection/library/library_tree_paths.h"
#include "repository/libgit2_handles.h"
#include "repository/read_backend.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "working_tree/status_library/libgit2_status.h"

namespace vellumark {
namespace {

template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, libgit2::HandleDeleter<T, Free>>;
using ConfigIterator = Owned<git_config_iterator, git_config_iterator_free>;
using Index = Owned<git_index, git_index_free>;
using Commit = Owned<git_commit, git_commit_free>;
using Tree = Owned<git_tree, git_tree_free>;
using Diff = Owned<git_diff, git_diff_free>;
using Patch = Owned<git_patch, git_patch_free>;
using Note = Owned<git_note, git_note_free>;

using Declined = std::unexpected<std::string>;
template <class T>
using Road = std::expected<T, std::string>;

Declined library_failure() {
  const git_error* error = git_error_last();
  return Declined(error && error->message ? error->message : "libgit2 error");
}

Road<void> check_configuration(git_repository* repository, bool with_note) {
  git_config* raw_config = nullptr;
  if (git_repository_config(&raw_config, repository) != 0) return library_failure();
  libgit2::Config config(raw_config);
  git_config_iterator* raw_iterator = nullptr;
  if (git_config_iterator_new(&raw_iterator, config.get()) != 0) return library_failure();
  ConfigIterator iterator(raw_iterator);
  static const std::set<std::string_view> kDeclinedNames = {
      "core.attributesfile", "core.bigfilethreshold", "extensions.worktreeconfig"};
  for (;;) {
    git_config_entry* entry = nullptr;
    int code = git_config_next(&entry, iterator.get());
    if (code == GIT_ITEROVER) break;
    if (code != 0) return library_failure();
    std::string_view name = entry->name;
    if (!text::is_valid_utf8(name)) return Declined("Non-UTF-8 configuration name");
    // A bare "diff.*" key changes every diff; a driver's "diff.<name>.*" keys do not.
    bool plain_diff_key = name.starts_with("diff.") && name.find('.', 5) == std::string_view::npos;
    if (plain_diff_key || kDeclinedNames.contains(name)) {
      return Declined(fmt::format("Configuration {} requires CLI", name));
    }
    if (with_note && (name.starts_with("notes.") || name == "core.notesref")) {
      return Declined(fmt::format("Configuration {} requires CLI", name));
    }
  }
  libgit2::Buffer format;
  int code = git_config_get_string_buf(format.get(), config.get(), "extensions.objectformat");
  if (code == 0 && std::string_view(format.text()) != "sha1") {
    return Declined("Unsupported object format");
  }
  if (code != 0 && code != GIT_ENOTFOUND) return library_failure();
  return {};
}

Road<void> check_history_rewrites(git_repository* repository) {
  std::filesystem::path common = git_repository_commondir(repository);
  if (owned_path_exists(common / "shallow") || owned_path_exists(common / "info/grafts")) {
    return Declined("Shallow or grafted history requires CLI");
  }
  git_reference_iterator* raw_iterator = nullptr;
  if (git_reference_iterator_glob_new(&raw_iterator, repository, "refs/replace/*") != 0) {
    return library_failure();
  }
  libgit2::ReferenceIterator iterator(raw_iterator);
  git_reference* raw_reference = nullptr;
  int code = git_reference_next(&raw_reference, iterator.get());
  libgit2::Reference reference(raw_reference);
  if (code == 0) return Declined("Replacement objects require CLI");
  if (code != GIT_ITEROVER) return library_failure();
  return {};
}

std::optional<std::filesystem::path> user_config_home() {
  if (auto home = xdg_config_home()) return home;
  if (const char* profile = std::getenv("USERPROFILE")) {
    return std::filesystem::path(profile) / ".config";
  }
  return std::nullopt;
}

Road<void> check_attribute_files(git_repository* repository) {
  std::filesystem::path git_dir = git_repository_path(repository);
  std::filesystem::path common = git_repository_commondir(repository);
  if (owned_path_exists(git_dir / "info/attributes") ||
      owned_path_exists(common / "info/attributes") || owned_path_exists("/etc/gitattributes")) {
    return Declined("Custom attributes require CLI");
  }
  if (auto home = user_config_home(); home && owned_path_exists(*home / "git/attributes")) {
    return Declined("Global attributes require CLI");
  }
  git_index* raw_index = nullptr;
  if (git_repository_index(&raw_index, repository) != 0) return library_failure();
  Index index(raw_index);
  std::size_t count = git_index_entrycount(index.get());
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view path = git_index_get_byindex(index.get(), i)->path;
    std::size_t slash = path.rfind('/');
    if (path.substr(slash == std::string_view::npos ? 0 : slash + 1) == ".gitattributes") {
      return Declined("Indexed attributes require CLI");
    }
  }
  return {};
}

Road<Tree> tree_of_commit_id(git_repository* repository, std::string_view id) {
  git_oid oid;
  if (git_oid_fromstrn(&oid, id.data(), id.size()) != 0 || id.size() != GIT_OID_HEXSZ) {
    return Declined("Not a full commit id");
  }
  git_commit* raw_commit = nullptr;
  if (git_commit_lookup(&raw_commit, repository, &oid) != 0) return library_failure();
  Commit commit(raw_commit);
  git_tree* raw_tree = nullptr;
  if (git_commit_tree(&raw_tree, commit.get()) != 0) return library_failure();
  return Tree(raw_tree);
}

// The UTF-8 path of one side of a change; none when absent or not UTF-8.
std::optional<std::string> diff_file_path_string(const git_diff_file& file) {
  if (!file.path) return std::nullopt;
  std::string_view path = file.path;
  if (!text::is_valid_utf8(path)) return std::nullopt;
  return std::string(path);
}

Road<std::string> checked_side_path(const git_diff_file& file) {
  if (!file.path) return Declined("Missing changed-file path");
  if (!text::is_valid_utf8(file.path)) return Declined("Non-UTF-8 changed-file path");
  std::string path = file.path;
  if (path.starts_with('\n')) return Declined("Changed-file path begins with a line feed");
  return path;
}

bool is_deletion_or_modification(git_delta_t status) {
  return status == GIT_DELTA_DELETED || status == GIT_DELTA_MODIFIED;
}

std::string oid_key(const git_oid& oid) {
  return std::string(reinterpret_cast<const char*>(oid.id), GIT_OID_RAWSZ);
}

// A ".gitattributes" above any changed path could change how git reads the change.
class AttributeDirectoryCheck {
 public:
  AttributeDirectoryCheck(git_repository* repository, git_tree* commit_tree, git_tree* parent_tree)
      : commit_tree_(commit_tree), parent_tree_(parent_tree) {
    if (const char* workdir = git_repository_workdir(repository)) workdir_ = workdir;
  }

  Road<void> check(std::string_view path) {
    std::string_view folder = path;
    for (;;) {
      std::size_t slash = folder.rfind('/');
      folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
      if (!visited_.emplace(folder).second) return {};
      std::string attributes =
          folder.empty() ? std::string(".gitattributes") : std::string(folder) + "/.gitattributes";
      if ((workdir_ && owned_path_exists(*workdir_ / attributes)) ||
          tree_has_path(commit_tree_, attributes) ||
          (parent_tree_ && tree_has_path(parent_tree_, attributes))) {
        return Declined("Attributes files require CLI");
      }
      if (folder.empty()) return {};
    }
  }

 private:
  git_tree* commit_tree_;
  git_tree* parent_tree_;
  std::optional<std::filesystem::path> workdir_;
  std::set<std::string, std::less<>> visited_;
};

Road<void> check_changes_before_pairing(git_diff* diff, AttributeDirectoryCheck& attributes) {
  std::map<std::string, std::size_t> old_contents;
  std::map<std::string, std::size_t> added_contents;
  std::size_t count = git_diff_num_deltas(diff);
  for (std::size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    if (delta->status == GIT_DELTA_TYPECHANGE) return Declined("Type changes require CLI");
    if (delta->old_file.mode == GIT_FILEMODE_COMMIT ||
        delta->new_file.mode == GIT_FILEMODE_COMMIT) {
      return Declined("Submodules require CLI");
    }
    if (is_deletion_or_modification(delta->status)) ++old_contents[oid_key(delta->old_file.id)];
    for (const git_diff_file* side : {&delta->old_file, &delta->new_file}) {
      std::string path = VM_TRY(checked_side_path(*side));
      VM_TRY(attributes.check(path));
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    if (delta->status == GIT_DELTA_ADDED) ++added_contents[oid_key(delta->new_file.id)];
  }
  for (const auto& [content, added] : added_contents) {
    auto old = old_contents.find(content);
    std::size_t olds = old == old_contents.end() ? 0 : old->second;
    if (olds > 1 || (olds == 1 && added > 1))
      return Declined("Ambiguous rename pairing requires CLI");
  }
  return {};
}

Road<void> check_changes_after_pairing(git_diff* diff) {
  bool any_addition = false;
  bool any_old_content = false;
  std::size_t count = git_diff_num_deltas(diff);
  for (std::size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    if ((delta->status == GIT_DELTA_RENAMED || delta->status == GIT_DELTA_COPIED) &&
        !git_oid_equal(&delta->old_file.id, &delta->new_file.id)) {
      return Declined("Inexact renames require CLI");
    }
    any_addition |= delta->status == GIT_DELTA_ADDED;
    any_old_content |= is_deletion_or_modification(delta->status);
  }
  if (any_addition && any_old_content) return Declined("Possible inexact renames require CLI");
  return {};
}

std::string mode_text(std::uint16_t mode) { return fmt::format("{:06o}", mode); }

Road<std::string> status_text(git_delta_t status) {
  switch (status) {
    case GIT_DELTA_ADDED:
      return "A";
    case GIT_DELTA_DELETED:
      return "D";
    case GIT_DELTA_MODIFIED:
      return "M";
    case GIT_DELTA_RENAMED:
      return "R100";
    case GIT_DELTA_COPIED:
      return "C100";
    default:
      return Declined("Unsupported change kind requires CLI");
  }
}

Road<std::vector<ChangedFile>> changed_files(git_diff* diff) {
  std::vector<ChangedFile> files;
  std::size_t count = git_diff_num_deltas(diff);
  for (std::size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    ChangedFile file;
    file.status = VM_TRY(status_text(delta->status));
    auto path = diff_file_path_string(delta->new_file);
    if (!path) return Declined("Missing changed-file path");
    file.path = std::move(*path);
    if (delta->status == GIT_DELTA_RENAMED || delta->status == GIT_DELTA_COPIED) {
      file.old_path = diff_file_path_string(delta->old_file);
      if (!file.old_path) return Declined("Missing changed-file path");
    }
    git_patch* raw_patch = nullptr;
    if (git_patch_from_diff(&raw_patch, diff, i) != 0) return library_failure();
    Patch patch(raw_patch);
    const git_diff_delta* patched = patch ? git_patch_get_delta(patch.get()) : delta;
    bool binary = (patched->flags & GIT_DIFF_FLAG_BINARY) ||
                  (patched->old_file.flags & GIT_DIFF_FLAG_BINARY) ||
                  (patched->new_file.flags & GIT_DIFF_FLAG_BINARY);
    if (!patch || binary) {
      file.binary = true;
    } else {
      std::size_t additions = 0;
      std::size_t deletions = 0;
      if (git_patch_line_stats(nullptr, &additions, &deletions, patch.get()) != 0) {
        return library_failure();
      }
      file.additions = additions;
      file.deletions = deletions;
    }
    file.old_mode = mode_text(delta->old_file.mode);
    file.new_mode = mode_text(delta->new_file.mode);
    file.mode_changed = file.old_mode != file.new_mode;
    files.push_back(std::move(file));
  }
  std::stable_sort(files.begin(), files.end(),
                   [](const ChangedFile& a, const ChangedFile& b) { return a.path < b.path; });
  return files;
}

Road<std::optional<std::string>> read_note(git_repository* repository, std::string_view id) {
  git_oid oid;
  if (git_oid_fromstrn(&oid, id.data(), id.size()) != 0) return library_failure();
  git_note* raw_note = nullptr;
  int code = git_note_read(&raw_note, repository, "refs/notes/commits", &oid);
  if (code == GIT_ENOTFOUND) return std::optional<std::string>();
  if (code != 0) return library_failure();
  Note note(raw_note);
  const char* message = git_note_message(note.get());
  std::string_view text = message ? message : "";
  if (!text::is_valid_utf8(text)) return Declined("Non-UTF-8 note requires CLI");
  std::string_view trimmed = trim_unicode_space(text);
  if (trimmed.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::string(trimmed));
}

}  // namespace

std::expected<CommitFilesAndNote, std::string> read_commit_files_and_notes_library(
    const std::filesystem::path& repository_path, std::string_view commit_id,
    const std::optional<std::string>& parent, bool with_note) {
  if (auto reason = libgit2_read_blocker()) return Declined(*reason);
  libgit2::ensure_initialized();
  git_repository* raw_repository = nullptr;
  if (git_repository_open_ext(&raw_repository, repository_path.c_str(),
                              GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0) {
    return library_failure();
  }
  libgit2::Repository repository(raw_repository);
  VM_TRY(check_configuration(repository.get(), with_note));
  VM_TRY(check_history_rewrites(repository.get()));
  VM_TRY(check_attribute_files(repository.get()));

  Tree commit_tree = VM_TRY(tree_of_commit_id(repository.get(), commit_id));
  Tree parent_tree;
  if (parent) parent_tree = VM_TRY(tree_of_commit_id(repository.get(), *parent));

  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  options.flags |= GIT_DIFF_INCLUDE_TYPECHANGE | GIT_DIFF_INDENT_HEURISTIC;
  git_diff* raw_diff = nullptr;
  if (git_diff_tree_to_tree(&raw_diff, repository.get(), parent_tree.get(), commit_tree.get(),
                            &options) != 0) {
    return library_failure();
  }
  Diff diff(raw_diff);
  AttributeDirectoryCheck attributes(repository.get(), commit_tree.get(), parent_tree.get());
  VM_TRY(check_changes_before_pairing(diff.get(), attributes));
  git_diff_find_options find = GIT_DIFF_FIND_OPTIONS_INIT;
  find.flags = GIT_DIFF_FIND_RENAMES | GIT_DIFF_FIND_COPIES;
  if (git_diff_find_similar(diff.get(), &find) != 0) return library_failure();
  VM_TRY(check_changes_after_pairing(diff.get()));

  CommitFilesAndNote answer;
  answer.files = VM_TRY(changed_files(diff.get()));
  if (with_note) answer.note = VM_TRY(read_note(repository.get(), commit_id));
  return answer;
}

}  // namespace vellumark
