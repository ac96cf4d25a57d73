#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/app_error.h"
#include "history/inspection/changed_file.h"

namespace vellumark {

// One entry of git's raw listing ("--raw -z").
struct RawChangeRecord {
  std::string path;
  std::string status;
  std::string old_mode;
  std::string new_mode;
  std::optional<std::string> old_path;
  bool operator==(const RawChangeRecord&) const = default;
};

// Added and deleted lines; none for a binary file.
struct DiffLineCounts {
  std::optional<std::uint64_t> additions;
  std::optional<std::uint64_t> deletions;
  bool operator==(const DiffLineCounts&) const = default;
};
using DiffStatisticsMap = std::map<std::string, DiffLineCounts>;

Result<std::vector<RawChangeRecord>> parse_changed_file_records(std::string_view raw);
// The output of one "--raw --numstat -z" run cut where the raw records end and the numstat
// records begin (git puts nothing between them).
std::pair<std::string_view, std::string_view> split_raw_and_numstat(std::string_view output);
Result<DiffStatisticsMap> parse_diff_numstat_records(std::string_view numstat);
// One file per raw record, in the raw listing's order.
std::vector<ChangedFile> collect_changed_file_map(const std::vector<RawChangeRecord>& records,
                                                  const DiffStatisticsMap& statistics);

}  // namespace vellumark
