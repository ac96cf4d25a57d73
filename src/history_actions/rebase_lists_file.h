#pragma once

// The lists of a rebase plan (the order, the fixups, the todo) grow with the range and pass
// the 128 KiB Linux allows one environment variable at about 3,000 commits, so they reach the
// sequence editor in a private file named by VELLUMARK_REBASE_LISTS_FILE, one "NAME=value" line
// each (the values are compact JSON, which holds no line break). The single ids of the drop
// and the edit stay plain variables.

#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "history_actions/rebase_todo_script.h"

namespace vellumark {

inline constexpr std::string_view kRebaseListsFileVariable = "VELLUMARK_REBASE_LISTS_FILE";

using RebaseVariables = std::vector<std::pair<std::string, std::string>>;

bool rebase_variable_travels_in_file(std::string_view name);

std::string rebase_lists_file_text(const RebaseVariables& lists);
std::expected<std::map<std::string, std::string, std::less<>>, std::string>
read_rebase_lists_file_text(std::string_view text);

// What the sequence editor reads its plan through: when the environment names a lists file,
// the lists from that file only and everything else from the environment; otherwise the
// environment alone.
std::expected<EnvironmentLookup, std::string> rebase_plan_lookup(EnvironmentLookup environment);

// The lists of one rebase in a 0600 file of a private folder, removed with it.
class RebaseListsFile {
 public:
  static std::expected<RebaseListsFile, std::string> write(const RebaseVariables& lists);
  RebaseListsFile(RebaseListsFile&& other) noexcept;
  RebaseListsFile& operator=(RebaseListsFile&&) = delete;
  RebaseListsFile(const RebaseListsFile&) = delete;
  RebaseListsFile& operator=(const RebaseListsFile&) = delete;
  ~RebaseListsFile();

  const std::filesystem::path& path() const { return file_; }

 private:
  RebaseListsFile(std::filesystem::path folder, std::filesystem::path file)
      : folder_(std::move(folder)), file_(std::move(file)) {}
  std::filesystem::path folder_;
  std::filesystem::path file_;
};

}  // namespace vellumark
