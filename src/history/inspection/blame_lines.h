#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "errors/app_error.h"
#include "history/inspection/diff_parser.h"
#include "history/inspection/patch_records.h"
#include "repository/call_context.h"

namespace vellumark {

// The most lines one blame request covers: end - start may be at most this.
inline constexpr std::uint64_t kMaxBlameLineSpan = 2000;

struct LineBlameRequest {
  std::string revision;
  std::string file_path;
  std::uint64_t start_line = 0;
  std::uint64_t end_line = 0;
  std::uint64_t generation = 0;
};

// 1 <= start <= end and end - start <= 2000.
bool blame_range_is_valid(std::uint64_t start_line, std::uint64_t end_line);

// The blamed lines of git's "--line-porcelain" output whose numbers are wanted, in output
// order. Lines that fit no entry are skipped.
std::vector<BlameLine> parse_line_porcelain(std::string_view text,
                                            const std::unordered_set<std::uint64_t>& wanted);

// The old-side numbers of the removed lines, as runs of consecutive numbers (first, last),
// ascending; each run becomes one "-L" range of the blame.
std::vector<std::pair<std::uint64_t, std::uint64_t>> removed_line_runs(
    const std::vector<PatchLine>& lines);

// Who wrote each removed line of a patch, on the old side. Never fails: no old side, no
// removed line, or any trouble with git gives an empty list.
std::vector<BlameLine> blame_line_range(const std::filesystem::path& repository,
                                        const std::optional<std::string>& revision,
                                        std::string_view path, const std::vector<PatchLine>& lines);

// The same with the old side given as the file's contents (an index version that HEAD does not
// hold), so that the numbers of the removed lines are those of the contents, never of HEAD.
std::vector<BlameLine> blame_line_range_in_contents(const std::filesystem::path& repository,
                                                    std::string_view contents,
                                                    std::string_view path,
                                                    const std::vector<PatchLine>& lines);

// The blame of a range of lines of one file of the call's repository at one revision.
Result<LineBlameResult> query_line_blame_work(const CallContext& call,
                                              const LineBlameRequest& request);

}  // namespace vellumark
