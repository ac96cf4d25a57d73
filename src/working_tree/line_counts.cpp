#include "working_tree/line_counts.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

#include "git_command/git_runner.h"
#include "text/utf8.h"
#include "working_tree/cli_status.h"

namespace vellumark {
namespace {

constexpr std::uintmax_t kMaxCountedFileBytes = 1'048'576;

OptionalLineCount parse_count(std::string_view field) {
  if (field.starts_with('+')) field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<NumstatLine> parse_numstat_line(std::string_view line) {
  std::size_t first = line.find('\t');
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t second = line.find('\t', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return NumstatLine{std::string(line.substr(second + 1)), parse_count(line.substr(0, first)),
                     parse_count(line.substr(first + 1, second - first - 1))};
}

Result<NumstatCounts> read_numstat_counts(const std::filesystem::path& repository, bool cached) {
  GitArguments arguments = {"diff", "--numstat"};
  if (cached) arguments.push_back("--cached");
  GitOutput output = VM_TRY(run_git(repository, arguments, {}, kGitQueryDeadline));
  if (!output.succeeded()) return std::unexpected(AppError::git_failed(combine_git_output(output)));
  std::string text = text::to_utf8_lossy(output.stdout_bytes);
  NumstatCounts counts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (auto parsed = parse_numstat_line(line))
      counts[parsed->path] = {parsed->additions, parsed->deletions};
    start = end + 1;
  }
  return counts;
}

OptionalLineCount count_untracked_file_lines(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(file, error);
  if (error || !std::filesystem::is_regular_file(status)) return std::nullopt;
  std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size > kMaxCountedFileBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || content.find('\0') != std::string::npos) return std::nullopt;
  if (content.empty()) return 0;
  std::uint32_t lines = 0;
  for (char byte : content) lines += byte == '\n';
  if (content.back() != '\n') ++lines;
  return lines;
}

Result<void> apply_line_counts(const std::filesystem::path& repository,
                               const std::optional<std::filesystem::path>& worktree_root,
                               std::vector<WorkingTreeStatusEntry>& entries) {
  bool any_staged = false;
  bool any_unstaged = false;
  for (const WorkingTreeStatusEntry& entry : entries) {
    any_staged |= entry.staged;
    any_unstaged |= entry.unstaged;
  }
  // Each numstat run only when some entry needs its side: a clean tree runs none.
  NumstatCounts staged;
  if (any_staged) staged = VM_TRY(read_numstat_counts(repository, true));
  NumstatCounts unstaged;
  if (any_unstaged) unstaged = VM_TRY(read_numstat_counts(repository, false));
  for (WorkingTreeStatusEntry& entry : entries) {
    if (auto found = staged.find(entry.path); found != staged.end()) {
      entry.staged_additions = found->second.first;
      entry.staged_deletions = found->second.second;
    }
    if (auto found = unstaged.find(entry.path); found != unstaged.end()) {
      entry.unstaged_additions = found->second.first;
      entry.unstaged_deletions = found->second.second;
      continue;
    }
    if (entry.untracked) {
      entry.unstaged_additions =
          worktree_root ? count_untracked_file_lines(*worktree_root / entry.path) : std::nullopt;
      entry.unstaged_deletions = 0;
    }
  }
  return {};
}

Result<std::vector<WorkingTreeStatusEntry>> read_cli_status_with_counts(
    const std::filesystem::path& repository,
    const std::optional<std::filesystem::path>& worktree_root) {
  std::vector<WorkingTreeStatusEntry> entries = VM_TRY(read_cli_status_records(repository));
  VM_TRY(apply_line_counts(repository, worktree_root, entries));
  return entries;
}

Result<std::vector<WorkingTreeStatusEntry>> working_tree_status_with_counts(
    const std::filesystem::path& repository) {
  std::vector<WorkingTreeStatusEntry> entries = VM_TRY(read_status_with_ignored(repository));
  VM_TRY(apply_line_counts(repository, std::nullopt, entries));
  return entries;
}

}  // namespace vellumark
