/*
 * Creates, renames and deletes tags by their full ref names and returns a fresh snapshot of the
 * repository after each change. Each operation takes the repository write lock before it checks
 * names and existing refs, and holds it until that snapshot is read. Renaming and deleting also
 * hand git the object they read, so a tag moved by another program in between makes the command
 * fail instead of losing the new value.
 */
#include "branch_actions/actions/tags.h"

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "errors/visible_names.h"
#include "git_command/verbs/git_check_ref_format.h"
#include "git_command/verbs/git_tag.h"
#include "git_command/verbs/git_update_ref.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

using branch_actions::refusal;

// The full name keeps a branch with the same short name from being resolved in place of the tag.
std::string tag_ref(const std::string& tag) { return "refs/tags/" + tag; }

// The object returned here is what rename and delete later give to git as the expected old value.
Result<std::string> existing_tag(const std::filesystem::path& repository, const std::string& tag) {
  auto object = VM_TRY(branch_actions::resolve_optional_revision(repository, tag_ref(tag)));
  if (!object) return std::unexpected(refusal(fmt::format("tag `{}` does not exist", tag)));
  return *object;
}

Result<void> ensure_no_tag(const std::filesystem::path& repository, const std::string& tag) {
  if (VM_TRY(branch_actions::resolve_optional_revision(repository, tag_ref(tag)))) {
    return std::unexpected(refusal(fmt::format("tag `{}` already exists", tag)));
  }
  return {};
}

}  // namespace

// Uses run_git and looks at the outcome itself, because a refusal by git is the answer here and
// needs its own message.
Result<void> check_tag_name(const std::filesystem::path& repository, const std::string& name) {
  GitOutput output = VM_TRY(run_git(check_ref_name_run(repository, tag_ref(name))));
  if (!output.succeeded()) {
    return std::unexpected(refusal(fmt::format("invalid tag name `{}`", name)));
  }
  return {};
}

Result<RepositorySnapshot> create_tag_work(const std::filesystem::path& path,
                                           const std::string& tag, const std::string& target) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  const std::filesystem::path repository = snapshot.path;
  // Taken before the existence test, so that another holder of this lock cannot create the tag
  // between the test and the write. It is released when the function returns.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  VM_TRY(require_visible_name(tag, "the tag name"));
  VM_TRY(check_tag_name(repository, tag));
  VM_TRY(ensure_no_tag(repository, tag));
  // The target is fixed to one commit ID first, so the tag and the undo record name the same
  // commit even if the target is a branch that moves.
  std::string commit = VM_TRY(branch_actions::resolve_commit_oid(repository, target));
  VM_TRY(branch_actions::run_logged_git_text(repository, tag_create_arguments(tag, commit)));
  record_ref_creation_action(repository, tag_ref(tag), commit, "Create tag " + tag);
  return inspect_repository_retrying(repository);
}

Result<RepositorySnapshot> rename_tag_work(const std::filesystem::path& path,
                                           const std::string& tag, const std::string& new_tag,
                                           const std::optional<std::string>& expected_target) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  const std::filesystem::path repository = snapshot.path;
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  // The old name gets git's check alone, so a tag whose name fails the visible-name rule can still
  // be renamed.
  VM_TRY(check_tag_name(repository, tag));
  VM_TRY(require_visible_name(new_tag, "the new tag name"));
  VM_TRY(check_tag_name(repository, new_tag));
  // Without this test an unchanged name would end in the less helpful "already exists" error
  // further down.
  if (tag == new_tag) return std::unexpected(refusal("the new tag name is unchanged"));
  std::string object = VM_TRY(existing_tag(repository, tag));
  // The comparison is skipped when the caller gives no expected target.
  if (expected_target && *expected_target != object) {
    return std::unexpected(
        AppError::stale(fmt::format("tag `{}` changed; review the rename action again", tag)));
  }
  VM_TRY(ensure_no_tag(repository, new_tag));
  // Both refs change or neither: the new one only while missing, the old one only while it
  // still holds the object.
  const std::string transaction =
      fmt::format("start\ncreate {} {}\ndelete {} {}\nprepare\ncommit\n", tag_ref(new_tag), object,
                  tag_ref(tag), object);
  VM_TRY(branch_actions::run_logged_git_text(repository, ref_transaction_arguments(), transaction));
  return inspect_repository_retrying(repository);
}

Result<RepositorySnapshot> delete_tag_work(const std::filesystem::path& path,
                                           const std::string& tag) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  const std::filesystem::path repository = snapshot.path;
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  VM_TRY(check_tag_name(repository, tag));
  // Must be read before the deletion: afterwards the ref no longer leads to the object, and the
  // undo record needs it.
  std::string object = VM_TRY(existing_tag(repository, tag));
  VM_TRY(
      branch_actions::run_logged_git_text(repository, delete_ref_arguments(tag_ref(tag), object)));
  record_ref_deletion_action(repository, tag_ref(tag), object, "Delete tag " + tag);
  return inspect_repository_retrying(repository);
}

}  // namespace vellumark
