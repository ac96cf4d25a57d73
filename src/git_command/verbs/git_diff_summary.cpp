/*
 * Asks git for raw records and line counts in one diff and joins them into a list of changed
 * files. The parser walks the pieces once, keeping the raw records in git's order and the counts
 * in a map under each file's path, and fills in the counts at the end. The join therefore does not
 * depend on which half git prints first.
 */
#include "git_command/verbs/git_diff_summary.h"

#include <unordered_map>

namespace vellumark {
namespace {

// The NUL-separated pieces of the output, one at a time.
class Pieces {
 public:
  explicit Pieces(std::string_view output) : rest_(output) {}
  std::optional<std::string_view> next() {
    // A NUL at the very end adds no empty piece, but two in a row do: "a\0\0b" gives "a", "" and
    // "b". The pieces are views, so the output must outlive them.
    if (rest_.empty()) return std::nullopt;
    std::size_t nul = rest_.find('\0');
    std::string_view piece = rest_.substr(0, nul);
    rest_ = nul == std::string_view::npos ? std::string_view() : rest_.substr(nul + 1);
    return piece;
  }

 private:
  std::string_view rest_;
};

// The counts stay text because git prints "-" in place of a number for a binary file.
struct Counts {
  std::string additions;
  std::string deletions;
};

}  // namespace

GitRun diff_summary_run(const std::filesystem::path& repository, const std::string& from,
                        const std::string& to) {
  return repository_run(repository, "diff",
                        {"--raw", "--numstat", "-z", "--find-renames", "--no-ext-diff",
                         "--no-textconv", "--no-color", "--end-of-options", from, to, "--"});
}

std::expected<std::vector<DiffSummaryRecord>, DiffSummaryFault> parse_diff_summary(
    std::string_view output) {
  using Fault = DiffSummaryFault;
  std::vector<DiffSummaryRecord> records;
  std::unordered_map<std::string, Counts> counts;
  Pieces pieces(output);
  while (auto piece = pieces.next()) {
    if (piece->empty() || *piece == "\n") continue;
    if (piece->front() == ':') {
      // ":<old mode> <new mode> <old id> <new id> <status>", then one or two paths.
      std::size_t blank = piece->rfind(' ');
      if (blank == std::string_view::npos || blank + 1 == piece->size()) {
        return std::unexpected(Fault::Status);
      }
      DiffSummaryRecord record;
      record.status = std::string(piece->substr(blank + 1));
      // Paths are taken straight after their record and not by the loop, so a path that begins
      // with ":" is not mistaken for a new record.
      auto first = pieces.next();
      if (!first) return std::unexpected(Fault::Status);
      // A rename or copy carries a similarity score, as in "R087", so only the first letter is
      // compared.
      if (record.status.starts_with('R') || record.status.starts_with('C')) {
        auto second = pieces.next();
        if (!second) return std::unexpected(Fault::Rename);
        record.old_path = std::string(*first);
        record.path = std::string(*second);
      } else {
        record.path = std::string(*first);
      }
      records.push_back(std::move(record));
      continue;
    }
    // "<added>\t<deleted>\t<path>", or with an empty path the two paths of a rename follow.
    std::size_t tab = piece->find('\t');
    std::size_t second_tab = tab == std::string_view::npos ? tab : piece->find('\t', tab + 1);
    if (second_tab == std::string_view::npos) return std::unexpected(Fault::Counts);
    Counts line{std::string(piece->substr(0, tab)),
                std::string(piece->substr(tab + 1, second_tab - tab - 1))};
    std::string_view path = piece->substr(second_tab + 1);
    // For a rename, "3\t1\t" is followed by the pieces "old" and "new"; the counts are filed under
    // "new", the path the raw record keeps as its own.
    if (path.empty()) {
      auto from = pieces.next();
      auto to = pieces.next();
      if (!from || !to) return std::unexpected(Fault::Counts);
      path = *to;
    }
    counts.insert_or_assign(std::string(path), std::move(line));
  }
  for (DiffSummaryRecord& record : records) {
    auto found = counts.find(record.path);
    // A record without counts stays in the list with its count fields untouched.
    if (found == counts.end()) continue;
    record.additions = found->second.additions;
    record.deletions = found->second.deletions;
  }
  return records;
}

}  // namespace vellumark
