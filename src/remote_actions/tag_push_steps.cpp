/*
 * Works out which tags a remote needs and pushes them one at a time. Tag names are resolved to
 * object ids first, and those ids are then compared with what each push URL holds and used as the
 * source of every push, so the choice and the push speak of the same objects. Output read for such
 * a comparison is checked strictly, and one bad line fails the whole read. Recent tags are found
 * from both git's dates and the loose ref files, and long argument lists are cut into batches
 * bounded by count and by size.
 */
#include "remote_actions/tag_push_steps.h"

#include <charconv>
#include <map>
#include <system_error>

#include <fmt/format.h>

#include "errors/try.h"
#include "git_command/git_runner.h"
#include "git_command/tracked_git_operation.h"
#include "git_command/verbs/git_check_ref_format.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "git_command/verbs/git_ls_remote.h"
#include "git_command/verbs/git_push.h"
#include "git_command/verbs/git_rev_parse.h"
#include "remote_actions/output_lines.h"
#include "remote_actions/remote_action_basics.h"
#include "remote_actions/remote_action_steps.h"
#include "remote_actions/remote_tag_cache.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

using remote_actions::kTagsPrefix;
constexpr std::size_t kBatchArguments = 128;
constexpr std::size_t kBatchBytes = 8'192;
constexpr std::size_t kArgumentCost = 3;
constexpr std::int64_t kRecentSeconds = 3'600;

using remote_actions::refused;

// Reads unsigned decimal seconds, and the whole text must be digits after an optional plus, which
// from_chars would not accept itself. "+1700000000" gives 1700000000, while "-5", "12x" and an
// empty text give none.
std::optional<std::int64_t> parse_seconds(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> file_seconds(const std::filesystem::path& file) {
  // The error-code overloads turn a missing or unreadable file into no time at all instead of an
  // exception.
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return {};
  auto written = std::filesystem::last_write_time(file, error);
  if (error) return {};
  // The file clock may count from another epoch, so the time is converted to system time before it
  // is compared with git's Unix seconds.
  auto system = std::chrono::file_clock::to_sys(written);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

using remote_actions::git_stdout;

// The objects one push URL holds for the asked names.
Result<std::map<std::string, std::string>> remote_tag_objects(
    const std::filesystem::path& repository, const std::string& url,
    const std::vector<TagPushTarget>& targets) {
  std::vector<std::string> references;
  // These views point into the names held by the targets, which outlive the set.
  std::set<std::string_view> asked;
  for (const TagPushTarget& target : targets) {
    references.push_back(std::string(kTagsPrefix) + target.name);
    asked.insert(target.name);
  }
  std::string listed = VM_TRY(git_stdout(remote_tag_refs_run(repository, url, references, false)));
  std::map<std::string, std::string> objects;
  std::optional<AppError> failure;
  for_each_output_line(listed, [&](std::string_view line) {
    // The callback cannot end the walk over the lines, so once a failure is set the remaining
    // lines are passed over and the first error is the one returned.
    if (failure) return;
    auto sides = split_at_tab(line);
    if (!sides) {
      failure = AppError::git_failed("Git returned an invalid remote tag target.");
      return;
    }
    auto [object, ref] = *sides;
    // A ref outside refs/tags/ or one that was not asked for is an error here, not a line to skip,
    // since the answer decides what gets pushed.
    if (!ref.starts_with(kTagsPrefix) || !asked.contains(ref.substr(kTagsPrefix.size()))) {
      failure = AppError::git_failed("Git returned an unexpected remote tag name.");
      return;
    }
    std::string name(ref.substr(kTagsPrefix.size()));
    if (!is_full_hex_object_id(object) || objects.contains(name)) {
      failure = AppError::git_failed("Git returned invalid or duplicate remote tags.");
      return;
    }
    objects.emplace(std::move(name), std::string(object));
  });
  if (failure) return std::unexpected(std::move(*failure));
  return objects;
}

}  // namespace

Result<void> check_tag_ref_name(const std::filesystem::path& repository, const std::string& name) {
  AppError invalid = refused(fmt::format("invalid tag name `{}`", name));
  // Valid as a reference, yet it would read as an option wherever git takes it bare.
  if (name.starts_with('-')) return std::unexpected(invalid);
  // The exit status is the verdict on the name, so a non-zero one becomes the refusal instead of a
  // git error.
  GitOutput checked =
      VM_TRY(run_git(check_ref_name_run(repository, std::string(kTagsPrefix) + name)));
  if (!checked.succeeded()) return std::unexpected(invalid);
  return {};
}

std::set<std::string> collect_remote_tag_names(std::string_view ls_remote_output) {
  std::set<std::string> names;
  for_each_output_line(ls_remote_output, [&](std::string_view line) {
    std::vector<std::string_view> words = words_of(line);
    // Unlike remote_tag_objects, this reader is lenient: lines with fewer than two words or with a
    // ref outside refs/tags/ are skipped. "refs/tags/v1" yields "v1", and its peeled twin
    // "refs/tags/v1^{}" is left out.
    if (words.size() < 2) return;
    std::string_view ref = words[1];
    if (ref.size() < kTagsPrefix.size() || ref.ends_with("^{}") || !ref.starts_with(kTagsPrefix)) {
      return;
    }
    names.emplace(ref.substr(kTagsPrefix.size()));
  });
  return names;
}

Result<std::set<std::string>> list_remote_tag_names(const std::filesystem::path& repository,
                                                    const std::string& remote) {
  std::string listed = VM_TRY(git_stdout(remote_tags_run(repository, remote, false)));
  return collect_remote_tag_names(listed);
}

Result<std::vector<TagPushTarget>> select_tags_to_push(const std::filesystem::path& repository,
                                                       const std::string& remote,
                                                       const std::vector<TagPushTarget>& targets) {
  std::vector<std::string> urls = VM_TRY(list_push_urls(repository, remote));
  if (urls.empty()) return std::unexpected(refused("The remote has no push destination."));
  // Gathers tags over all push URLs. If both of two URLs hold v1 at the right object but only one
  // holds v2, then v2 is selected, because a push to the remote goes to each of its URLs. An
  // annotated tag is compared by the id of the tag object, not of the commit it points to.
  std::set<std::string_view> needed;
  for (const std::string& url : urls) {
    std::map<std::string, std::string> held = VM_TRY(remote_tag_objects(repository, url, targets));
    for (const TagPushTarget& target : targets) {
      auto found = held.find(target.name);
      if (found == held.end() || found->second != target.object) needed.insert(target.name);
    }
  }
  std::vector<TagPushTarget> selected;
  // The set is ordered by name, so a second pass over the targets restores the input order.
  for (const TagPushTarget& target : targets) {
    if (needed.contains(target.name)) selected.push_back(target);
  }
  return selected;
}

Result<TagPushOutcome> push_tags_individually(const std::filesystem::path& repository,
                                              const std::string& remote,
                                              const std::vector<TagPushTarget>& targets) {
  TagPushOutcome outcome;
  for (const TagPushTarget& target : targets) {
    // The object itself, not the local ref: a tag moved since the targets were read is still
    // pushed where the user saw it.
    Result<std::string> pushed = run_tracked_git_operation(
        repository,
        push_arguments(
            {.remote = remote,
             .refspecs = {fmt::format("{}:{}{}", target.object, kTagsPrefix, target.name)},
             .exact_refs_only = true}),
        false);
    // Done before the result is looked at: a failed push may still have changed the remote, for
    // instance one of several push URLs.
    invalidate_remote_tags_cache(repository);
    if (!pushed) {
      const AppError& error = pushed.error();
      // If the third of five pushes fails, the text says 2 of 5 were completed and names the third
      // tag. Nothing is rolled back.
      std::string message = fmt::format(
          "Completed {} of {} tag pushes before the push for `{}` failed. Earlier successful "
          "pushes remain on the remote; later tags were not attempted. Refresh remote tags "
          "before retrying.\n\n{}",
          outcome.pushed, targets.size(), target.name,
          error.kind() == AppErrorKind::GitFailed ? error.payload() : error.text());
      // Before any tag reached the remote the failure is the push's own (a cancel, say); after,
      // what the remote now holds must be read as it stands.
      return std::unexpected(outcome.pushed == 0
                                 ? AppError::git_failed_like(error, std::move(message))
                                 : AppError::git_failed(std::move(message)));
    }
    // Once the remote has changed, and only then, undo must stop at this action.
    if (outcome.pushed == 0) record_remote_change(repository);
    // Counted only after the record above, so the test for zero holds once per call and a single
    // entry covers the whole series.
    ++outcome.pushed;
    if (!outcome.output.empty()) outcome.output += '\n';
    outcome.output += *pushed;
  }
  return outcome;
}

Result<std::vector<RecentTag>> list_recent_local_tags(const std::filesystem::path& repository,
                                                      const SystemClock& now) {
  std::string common = VM_TRY(git_stdout(common_dir_run(repository)));
  std::filesystem::path common_dir(std::string(trim_unicode_space(common)));
  // Git may print the common directory relative to the repository. Loose tag files live there even
  // when the path is a linked worktree.
  if (common_dir.is_relative()) common_dir = repository / common_dir;
  std::string listed = VM_TRY(git_stdout(for_each_ref_run(
      repository, {{"refname:strip=2", "objectname", "creatordate:unix"}}, {"refs/tags"})));
  std::int64_t seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
  // The cutoff never drops below zero: at 10,000 seconds it is 6,400, at 3,000 it is 0. A tag
  // exactly on the cutoff still counts as recent.
  std::int64_t cutoff = seconds < kRecentSeconds ? 0 : seconds - kRecentSeconds;
  std::vector<RecentTag> recent;
  for_each_output_line(listed, [&](std::string_view line) {
    auto first = split_at_tab(line);
    if (!first || first->first.empty()) return;
    auto second = split_at_tab(first->second);
    std::string_view object = second ? second->first : first->second;
    if (object.empty()) return;
    // The creator date is empty for a tag on a tree or blob, in which case the file time alone
    // decides.
    std::optional<std::int64_t> created;
    if (second) created = parse_seconds(second->second.substr(0, second->second.find('\t')));
    // A packed tag has no file of its own.
    std::optional<std::int64_t> written =
        file_seconds(common_dir / "refs" / "tags" / std::string(first->first));
    // A lightweight tag carries the date of its commit, so a new tag on a year-old commit is
    // recent only through its file time. With neither time known, the tag is left out.
    std::optional<std::int64_t> time = created && written ? std::max(*created, *written)
                                       : created          ? created
                                                          : written;
    if (time && *time >= cutoff) recent.push_back({std::string(first->first), *time});
  });
  return recent;
}

Result<std::vector<TagPushTarget>> resolve_tag_push_targets(const std::filesystem::path& repository,
                                                            const std::vector<std::string>& names) {
  std::vector<TagPushTarget> targets;
  for (const std::string& name : names) {
    // One tag that no longer resolves fails the whole list, so no partial set of targets reaches
    // the push.
    auto object = VM_TRY(resolve_optional_revision(repository, std::string(kTagsPrefix) + name));
    if (!object || !is_full_hex_object_id(*object)) {
      return std::unexpected(AppError::stale(
          fmt::format("Local tag `{}` changed or disappeared before pushing.", name)));
    }
    targets.push_back({name, std::move(*object)});
  }
  return targets;
}

Result<ArgumentBatches> batch_tag_arguments(const std::vector<std::string>& arguments) {
  ArgumentBatches batches;
  std::size_t cost = 0;
  for (const std::string& argument : arguments) {
    // An argument may have at most 8,189 bytes, since 8,189 + 3 fills a batch exactly. This
    // guarantees that each argument fits into a fresh batch.
    if (argument.size() > kBatchBytes - kArgumentCost) {
      return std::unexpected(refused("A tag argument is too long to reconcile safely."));
    }
    std::size_t added = argument.size() + kArgumentCost;
    // Arguments of 100 bytes cost 103 each: 79 make 8,137, and the 80th would reach 8,240, so it
    // opens a new batch. With 20-byte arguments the count of 128 is reached first. The empty test
    // must come first because back() needs an element, and empty input gives no batches.
    if (batches.empty() || batches.back().size() == kBatchArguments || cost + added > kBatchBytes) {
      batches.emplace_back();
      cost = 0;
    }
    batches.back().push_back(argument);
    cost += added;
  }
  return batches;
}

}  // namespace vellumark
