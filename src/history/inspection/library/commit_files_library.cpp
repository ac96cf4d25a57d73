// The libgit2 road of a commit's changed files and note. It answers only where libgit2 is sure
// to agree with git and declines everything else (with the reason), so git can answer instead.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <git2.h>

#include "history/inspection/commit_files_and_notes.h"
#include "libgit2/attribute_files.h"
#include "libgit2/handles.h"
#include "libgit2/objects.h"
#include "libgit2/repository_checks.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using libgit2::refuse;
using libgit2::refuse_with_library_error;

// Settings that change the listing, its counts or the note read.
libgit2::SettingRule commit_files_setting_rule(bool with_note) {
  // Builds a rule that gives a reason for each setting that must be left to git and nothing for
  // the others. The flag is captured by value because the rule outlives this call. Note settings
  // count only when a note is wanted: without one, "core.notesref" is let through.
  return [with_note](std::string_view name, const char*) -> std::optional<std::string> {
    static const std::set<std::string_view> kDeclinedNames = {
        "core.attributesfile", "core.bigfilethreshold", "extensions.worktreeconfig"};
    bool declined = libgit2::is_plain_diff_setting(name) || kDeclinedNames.contains(name) ||
                    (with_note && (name.starts_with("notes.") || name == "core.notesref"));
    if (declined) return fmt::format("Configuration {} requires CLI", name);
    return std::nullopt;
  };
}

// Everything about the repository, before the change, that git could read differently.
Result<libgit2::Repository> open_for_commit_files(const std::filesystem::path& path,
                                                  bool with_note) {
  // The checks run one after another and the first refusal ends the call, so a returned repository
  // has passed them all. The raw pointer only borrows from the handle, which is moved out to the
  // caller at the end.
  libgit2::Repository repository = VM_TRY(libgit2::open_repository_for_read(path));
  git_repository* opened = repository.get();
  VM_TRY(libgit2::refuse_settings(opened, commit_files_setting_rule(with_note)));
  VM_TRY(libgit2::require_sha1_objects(opened));
  VM_TRY(libgit2::refuse_rewritten_history(opened, "Shallow or grafted history requires CLI"));
  VM_TRY(libgit2::refuse_replacement_objects(opened, "Replacement objects require CLI"));
  VM_TRY(libgit2::refuse_repository_attribute_files(opened, "Custom attributes require CLI"));
  VM_TRY(libgit2::refuse_user_attribute_file(libgit2::user_git_attributes_path(),
                                             "Global attributes require CLI"));
  // An attributes file can be staged without being in the working tree or in either commit, so the
  // index is searched as well. The handle is needed for this check alone and is released on
  // return.
  libgit2::Index index = VM_TRY(libgit2::acquire<libgit2::Index>(git_repository_index, opened));
  VM_TRY(libgit2::refuse_indexed_attributes(index.get(), "Indexed attributes require CLI"));
  return repository;
}

// The UTF-8 path of one side of a change; none when absent or not UTF-8.
std::optional<std::string> diff_file_path_string(const git_diff_file& file) {
  if (!file.path) return std::nullopt;
  std::string_view path = file.path;
  if (!text::is_valid_utf8(path)) return std::nullopt;
  return std::string(path);
}

// Stricter than diff_file_path_string: it says what is wrong with the path and also declines one
// that begins with a line feed. It runs on both sides of every change before pairing, so
// changed_files later reads paths that have already passed here.
Result<std::string> checked_side_path(const git_diff_file& file) {
  if (!file.path) return refuse("Missing changed-file path");
  if (!text::is_valid_utf8(file.path)) return refuse("Non-UTF-8 changed-file path");
  std::string path = file.path;
  if (path.starts_with('\n')) return refuse("Changed-file path begins with a line feed");
  return path;
}

// The two kinds whose old content can be the source of a pair: a deleted file for a rename, a
// modified one for a copy.
bool is_deletion_or_modification(git_delta_t status) {
  return status == GIT_DELTA_DELETED || status == GIT_DELTA_MODIFIED;
}

// The raw bytes of the id serve as a map key. The length is given explicitly because an id may
// contain zero bytes, which would otherwise end the string early.
std::string oid_key(const git_oid& oid) {
  return std::string(reinterpret_cast<const char*>(oid.id), GIT_OID_RAWSZ);
}

// A ".gitattributes" above any changed path could change how git reads the change.
class AttributeDirectoryCheck {
 public:
  // Both trees are borrowed and must outlive this object; the parent tree is null when the commit
  // is compared with nothing. A bare repository has no working folder, so workdir_ stays unset and
  // only the trees are searched.
  AttributeDirectoryCheck(git_repository* repository, git_tree* commit_tree, git_tree* parent_tree)
      : commit_tree_(commit_tree), parent_tree_(parent_tree) {
    if (const char* workdir = git_repository_workdir(repository)) workdir_ = workdir;
  }

  // Looks for an attributes file in the folders above the path, in the working tree and in both
  // commits. The visited folders are kept between calls, so one object should serve the whole
  // diff: a hundred changed files in one folder then cost one look at it.
  Result<void> check(std::string_view path) {
    return libgit2::climb_unvisited_folders(
        path, visited_, [this](std::string_view folder) -> Result<void> {
          std::string attributes = libgit2::attributes_file_in(folder);
          if ((workdir_ && libgit2::path_join_exists(*workdir_, attributes)) ||
              libgit2::tree_has_path(commit_tree_, attributes) ||
              libgit2::tree_has_path(parent_tree_, attributes))
            return refuse("Attributes files require CLI");
          return {};
        });
  }

 private:
  git_tree* commit_tree_;
  git_tree* parent_tree_;
  std::optional<std::filesystem::path> workdir_;
  // The transparent comparison lets a folder be looked up as a string view without building a
  // string first.
  std::set<std::string, std::less<>> visited_;
};

// Must run while the diff still lists plain additions and deletions, before git_diff_find_similar
// merges them into pairs. It declines the kinds of change this road does not handle, then any case
// in which identical content could be paired in more than one way.
Result<void> check_changes_before_pairing(git_diff* diff, AttributeDirectoryCheck& attributes) {
  std::map<std::string, std::size_t> old_contents;
  std::map<std::string, std::size_t> added_contents;
  std::size_t count = git_diff_num_deltas(diff);
  for (std::size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    // This status appears only because the diff is made with GIT_DIFF_INCLUDE_TYPECHANGE; without
    // that flag, a file turned into a symbolic link would show as a deletion and an addition.
    if (delta->status == GIT_DELTA_TYPECHANGE) return refuse("Type changes require CLI");
    if (delta->old_file.mode == GIT_FILEMODE_COMMIT ||
        delta->new_file.mode == GIT_FILEMODE_COMMIT) {
      return refuse("Submodules require CLI");
    }
    // Counts how many old files held each content. Modified files count too, since the copy search
    // may take their old side as a source.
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
  // Content deleted from two files and added once gives olds = 2 and is refused, as either could
  // be the source. One old file and two additions is refused as well, since either could be the
  // target. One of each passes, and so does content added many times with no old file, where olds
  // is 0.
  for (const auto& [content, added] : added_contents) {
    auto old = old_contents.find(content);
    std::size_t olds = old == old_contents.end() ? 0 : old->second;
    if (olds > 1 || (olds == 1 && added > 1))
      return refuse("Ambiguous rename pairing requires CLI");
  }
  return {};
}

// Runs on the paired diff and lets through only pairs with identical content. That is what allows
// status_text to give a fixed similarity of 100.
Result<void> check_changes_after_pairing(git_diff* diff) {
  bool any_addition = false;
  bool any_old_content = false;
  std::size_t count = git_diff_num_deltas(diff);
  for (std::size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    if ((delta->status == GIT_DELTA_RENAMED || delta->status == GIT_DELTA_COPIED) &&
        !git_oid_equal(&delta->old_file.id, &delta->new_file.id)) {
      return refuse("Inexact renames require CLI");
    }
    any_addition |= delta->status == GIT_DELTA_ADDED;
    any_old_content |= is_deletion_or_modification(delta->status);
  }
  // An addition still unpaired beside a deleted or modified file might be a rename or copy with
  // edits, which depends on similarity scoring. One added and one modified file are therefore
  // declined, while a commit of additions alone, or of exact renames alone, goes on.
  if (any_addition && any_old_content) return refuse("Possible inexact renames require CLI");
  return {};
}

// Six octal digits padded with zeros, as git prints modes: 0100644 gives "100644", and the mode 0
// of a side that does not exist gives "000000".
std::string mode_text(std::uint16_t mode) { return fmt::format("{:06o}", mode); }

Result<std::string> status_text(git_delta_t status) {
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
      return refuse("Unsupported change kind requires CLI");
  }
}

// Expects a diff that has passed both checks and has been paired. One change that cannot be
// described refuses the whole list, so a partial list is never returned.
Result<std::vector<ChangedFile>> changed_files(git_diff* diff) {
  std::vector<ChangedFile> files;
  std::size_t count = git_diff_num_deltas(diff);
  for (std::size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    // An old git wrote files group-writable (100664): git reads such a mode as 100644 (and a
    // change of mode alone from it as none), libgit2 as it stands.
    constexpr std::uint16_t kGroupWritable = 0100664;
    if (delta->old_file.mode == kGroupWritable || delta->new_file.mode == kGroupWritable)
      return refuse("Group-writable file modes require CLI");
    ChangedFile file;
    file.status = VM_TRY(status_text(delta->status));
    auto path = diff_file_path_string(delta->new_file);
    if (!path) return refuse("Missing changed-file path");
    file.path = std::move(*path);
    if (delta->status == GIT_DELTA_RENAMED || delta->status == GIT_DELTA_COPIED) {
      file.old_path = diff_file_path_string(delta->old_file);
      if (!file.old_path) return refuse("Missing changed-file path");
    }
    // A diff of two trees compares ids without reading the files. Building the patch loads their
    // content, which is when libgit2 can tell binary from text, so the flags are read from the
    // patch's own delta where there is one.
    libgit2::Patch patch = VM_TRY(libgit2::acquire<libgit2::Patch>(git_patch_from_diff, diff, i));
    const git_diff_delta* patched = patch ? git_patch_get_delta(patch.get()) : delta;
    bool binary = (patched->flags & GIT_DIFF_FLAG_BINARY) ||
                  (patched->old_file.flags & GIT_DIFF_FLAG_BINARY) ||
                  (patched->new_file.flags & GIT_DIFF_FLAG_BINARY);
    // With no patch there is nothing to count, so the file is reported as binary. The counts stay
    // unset in this branch, which keeps them apart from a text file with 0 added lines.
    if (!patch || binary) {
      file.binary = true;
    } else {
      std::size_t additions = 0;
      std::size_t deletions = 0;
      // The null argument skips the number of context lines, which is not needed.
      if (git_patch_line_stats(nullptr, &additions, &deletions, patch.get()) != 0) {
        return refuse_with_library_error();
      }
      file.additions = additions;
      file.deletions = deletions;
    }
    file.old_mode = mode_text(delta->old_file.mode);
    file.new_mode = mode_text(delta->new_file.mode);
    // An added or deleted file also counts as a mode change, because its missing side reads
    // "000000" against, for example, "100644".
    file.mode_changed = file.old_mode != file.new_mode;
    files.push_back(std::move(file));
  }
  // Sorted by the bytes of the new path, so a renamed file stands where its new name belongs and
  // not its old one.
  std::stable_sort(files.begin(), files.end(),
                   [](const ChangedFile& a, const ChangedFile& b) { return a.path < b.path; });
  return files;
}

Result<std::optional<std::string>> read_note(git_repository* repository, std::string_view id) {
  git_oid oid = VM_TRY(libgit2::parse_object_id(id));
  git_note* raw_note = nullptr;
  // The default notes reference is named outright. That holds only because the setting rule has
  // already declined a repository that configures another one, so this must be called with a
  // repository opened for reading a note.
  int code = git_note_read(&raw_note, repository, "refs/notes/commits", &oid);
  // The handle takes the note before the code is looked at, so every return below releases it;
  // after a failed read it holds null.
  libgit2::Note note(raw_note);
  if (code == GIT_ENOTFOUND) return std::optional<std::string>();
  if (code != 0) return refuse_with_library_error();
  const char* message = git_note_message(note.get());
  std::string_view text = message ? message : "";
  if (!text::is_valid_utf8(text)) return refuse("Non-UTF-8 note requires CLI");
  std::string_view trimmed = trim_unicode_space(text);
  // A note of nothing but white space is reported as no note.
  if (trimmed.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::string(trimmed));
}

}  // namespace

// The order is fixed: open and check the repository, diff the trees, check, pair, check again,
// then list. Any refusal along the way, even one from the note at the very end, discards the whole
// answer, so the caller can put the same question to git without merging results.
Result<CommitFilesAndNote> read_commit_files_and_notes_library(
    const std::filesystem::path& repository_path, std::string_view commit_id,
    const std::optional<std::string>& parent, bool with_note) {
  libgit2::Repository repository = VM_TRY(open_for_commit_files(repository_path, with_note));

  libgit2::Tree commit_tree = VM_TRY(libgit2::tree_of_commit_id(repository.get(), commit_id));
  // Without a parent this stays null, which libgit2 takes as an empty tree, so every file of the
  // commit shows as added.
  libgit2::Tree parent_tree;
  if (parent) parent_tree = VM_TRY(libgit2::tree_of_commit_id(repository.get(), *parent));

  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  options.flags |= GIT_DIFF_INCLUDE_TYPECHANGE | GIT_DIFF_INDENT_HEURISTIC;
  // The parent is the old side and the commit the new one; swapping them would turn additions into
  // deletions.
  libgit2::Diff diff = VM_TRY(libgit2::acquire<libgit2::Diff>(
      git_diff_tree_to_tree, repository.get(), parent_tree.get(), commit_tree.get(), &options));
  AttributeDirectoryCheck attributes(repository.get(), commit_tree.get(), parent_tree.get());
  VM_TRY(check_changes_before_pairing(diff.get(), attributes));
  git_diff_find_options find = GIT_DIFF_FIND_OPTIONS_INIT;
  find.flags = GIT_DIFF_FIND_RENAMES | GIT_DIFF_FIND_COPIES;
  // This rewrites the changes inside the same diff, which is why the checks on either side of it
  // see different statuses.
  if (git_diff_find_similar(diff.get(), &find) != 0) return refuse_with_library_error();
  VM_TRY(check_changes_after_pairing(diff.get()));

  CommitFilesAndNote answer;
  answer.files = VM_TRY(changed_files(diff.get()));
  if (with_note) answer.note = VM_TRY(read_note(repository.get(), commit_id));
  return answer;
}

}  // namespace vellumark
