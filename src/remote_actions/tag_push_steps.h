#pragma once

// The steps the tag pushes and the reconciliation share: which tags a remote's push
// destinations lack, which local tags are recent, tag names and targets checked, tags pushed
// one per git run with a count of those done when one fails, and long tag argument lists split
// into bounded git runs.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "remote_actions/remote_push_records.h"

namespace vellumark {

// "refs/tags/{name}" must be a valid reference and the name must not begin with "-"
// ("invalid tag name `{}`").
Result<void> check_tag_ref_name(const std::filesystem::path& repository, const std::string& name);

// The tag names "ls-remote --tags" printed, peeled lines left out.
std::set<std::string> collect_remote_tag_names(std::string_view ls_remote_output);
Result<std::set<std::string>> list_remote_tag_names(const std::filesystem::path& repository,
                                                    const std::string& remote);

// The targets some push URL of the remote lacks or holds at another object, in input order.
Result<std::vector<TagPushTarget>> select_tags_to_push(const std::filesystem::path& repository,
                                                       const std::string& remote,
                                                       const std::vector<TagPushTarget>& targets);

// Each target pushed by a git run of its own, by object id; the first failure stops the
// sequence with the count of pushes already made. The irreversible undo entry is appended
// once the first push succeeded. The outputs joined by line feeds.
struct TagPushOutcome {
  std::string output;
  std::uint64_t pushed = 0;
};
Result<TagPushOutcome> push_tags_individually(const std::filesystem::path& repository,
                                              const std::string& remote,
                                              const std::vector<TagPushTarget>& targets);

struct RecentTag {
  std::string name;
  std::int64_t time = 0;
};
using SystemClock = std::function<std::chrono::system_clock::time_point()>;
// The local tags whose time (the later of the creator date and the loose ref file's
// modification time) is at most an hour before now, in listing order.
Result<std::vector<RecentTag>> list_recent_local_tags(
    const std::filesystem::path& repository,
    const SystemClock& now = std::chrono::system_clock::now);

// Each name's object as its ref holds it now.
Result<std::vector<TagPushTarget>> resolve_tag_push_targets(const std::filesystem::path& repository,
                                                            const std::vector<std::string>& names);

// Consecutive runs of at most 128 arguments whose lengths plus 3 add up to at most 8,192.
using ArgumentBatches = std::vector<std::vector<std::string>>;
Result<ArgumentBatches> batch_tag_arguments(const std::vector<std::string>& arguments);

}  // namespace vellumark
