#pragma once

// "git for-each-ref": references, one line each with the fields the caller names.

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "git_command/git_runner.h"

namespace vellumark {

// The fields of each listed line: git's atoms ("refname", "objectname", "upstream:short" …)
// joined by `separator`, one of git's escapes ("%09", "%00") or text of the caller's. No atoms:
// git's own line.
struct RefLineFormat {
  std::vector<std::string_view> atoms{};
  std::string_view separator = "%09";
};

// The references under the patterns, one formatted line each. Short names must not depend on
// the user's core.warnAmbiguousRefs: a branch and a tag of one name show as "heads/x" and
// "tags/x" for everyone.
// With a count, only that many.
GitRun for_each_ref_run(const std::filesystem::path& repository, const RefLineFormat& format,
                        std::initializer_list<std::string_view> patterns,
                        std::optional<std::size_t> count = std::nullopt);

// The references of these full names (and any below them), one formatted line each.
GitRun named_refs_run(const std::filesystem::path& repository, const RefLineFormat& format,
                      std::span<const std::string> full_names);

// The short names of the references under `pattern` whose history holds `commit` (a full id).
GitRun refs_containing_run(const std::filesystem::path& repository, const std::string& commit,
                           std::string_view pattern);

// The tags whose ref holds exactly this object ("--points-at"), one formatted line each.
GitRun tags_pointing_at_run(const std::filesystem::path& repository, const std::string& object,
                            const RefLineFormat& format);

}  // namespace vellumark
