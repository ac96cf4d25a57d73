/*
 * Maps each local and remote-tracking branch ref to the object it points at, read through libgit2
 * or from git's own listing. The libgit2 reader refuses as soon as it meets a branch ref that git
 * would treat differently, instead of returning a partial map. The git reader runs for-each-ref
 * and hands its text to the parser.
 */
#include "remote_actions/reference_targets.h"

#include <git2.h>

#include <set>

#include "errors/try.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "libgit2/handles.h"
#include "libgit2/objects.h"
#include "libgit2/read_backend.h"
#include "libgit2/refusal.h"
#include "libgit2/repository_checks.h"
#include "libgit2/two_roads.h"
#include "remote_actions/output_lines.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

bool is_listed(std::string_view name) {
  return name.starts_with("refs/heads/") || name.starts_with("refs/remotes/");
}

Result<ReferenceTargets> read_with_libgit2(const std::filesystem::path& repository) {
  libgit2::Repository opened = VM_TRY(libgit2::open_repository_for_read(repository));
  libgit2::Odb odb = VM_TRY(libgit2::acquire<libgit2::Odb>(git_repository_odb, opened.get()));
  libgit2::ReferenceIterator iterator = VM_TRY(
      libgit2::acquire<libgit2::ReferenceIterator>(git_reference_iterator_new, opened.get()));
  ReferenceTargets targets;
  // Many refs can share one commit; ids already found are kept so the object database is asked
  // once for each.
  std::set<std::string, std::less<>> present;
  while (true) {
    git_reference* raw = nullptr;
    int next = git_reference_next(&raw, iterator.get());
    if (next == GIT_ITEROVER) break;
    if (next != 0) return libgit2::refuse_with_library_error();
    // Takes ownership at once, so the reference is freed on every way out of this pass, including
    // the refusals.
    libgit2::Reference reference(raw);
    const char* raw_name = git_reference_name(reference.get());
    std::string_view name(raw_name);
    // Filtered before the checks, so a tag or other ref with an odd name does not cause a refusal.
    if (!is_listed(name)) continue;
    // git skips, with a warning, what it cannot list: a bad name, a dangling symbolic
    // reference, a commit that is missing. Such a repository is left to git.
    int valid = 0;
    if (!text::is_valid_utf8(name) || git_reference_name_is_valid(&valid, raw_name) != 0 ||
        valid == 0) {
      return libgit2::refuse("Reference name git would not list");
    }
    // A direct reference is its own resolution; resolving it would read it a second time.
    libgit2::Reference resolved;
    // A symbolic ref such as "refs/remotes/origin/HEAD" is listed under its own name with the
    // commit of the branch it leads to.
    if (git_reference_type(raw) == GIT_REFERENCE_SYMBOLIC) {
      resolved = VM_TRY(libgit2::acquire<libgit2::Reference>(git_reference_resolve, raw));
    }
    const git_oid* id = git_reference_target(resolved ? resolved.get() : raw);
    if (id == nullptr) return libgit2::refuse("Reference without a target");
    std::string text = libgit2::object_id_text(*id);
    if (!present.contains(text)) {
      if (!git_odb_exists(odb.get(), id)) return libgit2::refuse("Reference to a missing object");
      present.insert(text);
    }
    // The name is a view into the reference's memory, so the map copies it before the reference is
    // freed at the end of the pass.
    targets.emplace(name, std::move(text));
  }
  return targets;
}

Result<ReferenceTargets> read_with_git(const std::filesystem::path& repository) {
  GitOutput listed = VM_TRY(run_git_checked(
      for_each_ref_run(repository, {{"refname", "objectname"}}, {"refs/heads", "refs/remotes"})));
  return parse_reference_targets(text::to_utf8_lossy(listed.stdout_bytes));
}

}  // namespace

// Expects a ref name, a tab and an object id on each line. Lines without a tab are passed over,
// and a repeated name keeps its last id.
ReferenceTargets parse_reference_targets(std::string_view output) {
  ReferenceTargets targets;
  for_each_output_line(output, [&](std::string_view line) {
    if (auto sides = split_at_tab(line)) targets[std::string(sides->first)] = sides->second;
  });
  return targets;
}

Result<ReferenceTargets> read_reference_targets(const std::filesystem::path& repository) {
  static constexpr libgit2::ReadRecord kRecord{.kind = "reference_targets_read_backend",
                                               .names_reason = true};
  return libgit2::read_two_roads(
      libgit2_is_read_backend(), kRecord, [&] { return read_with_libgit2(repository); },
      [&] { return read_with_git(repository); });
}

}  // namespace vellumark
