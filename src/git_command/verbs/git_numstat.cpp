/*
 * Builds the `git diff --numstat` runs and turns their output into records. The run for chosen
 * paths extends the plain one, so both print the same format and parse_numstat reads either. The
 * records hold views into the output they were parsed from, so that text must outlive them.
 */
#include "git_command/verbs/git_numstat.h"

namespace vellumark {

GitRun numstat_run(const std::filesystem::path& repository, bool cached) {
  GitRun run;
  run.repository = repository;
  run.arguments = {"diff", "--numstat", "-z", "--no-ext-diff", "--no-textconv"};
  if (cached) run.arguments.emplace_back("--cached");
  return run;
}

// An empty `paths` leaves nothing after "--", which git takes as no limit: the whole diff is
// counted.
GitRun numstat_run(const std::filesystem::path& repository, bool cached,
                   std::span<const std::string> paths) {
  GitRun run = numstat_run(repository, cached);
  run.arguments.emplace_back("--");
  for (const std::string& path : paths) run.arguments.push_back(":(literal)" + path);
  return run;
}

std::optional<std::vector<NumstatRecord>> parse_numstat(std::string_view output) {
  std::vector<NumstatRecord> records;
  // Cuts the next piece off the front of `output`, so the main loop and the rename case below
  // consume the same sequence. Text without a closing NUL is still handed out as a last piece.
  auto next_piece = [&output]() -> std::optional<std::string_view> {
    if (output.empty()) return std::nullopt;
    std::size_t nul = output.find('\0');
    std::string_view piece = output.substr(0, nul);
    output = nul == std::string_view::npos ? std::string_view() : output.substr(nul + 1);
    return piece;
  };
  while (auto piece = next_piece()) {
    // git ends the output with a line feed after the last NUL in some versions.
    if (piece->empty() || *piece == "\n") continue;
    // Only the first two tabs separate fields, so a path that holds a tab stays whole:
    // "3\t1\ta\tb" gives 3, 1 and "a\tb".
    std::size_t first = piece->find('\t');
    if (first == std::string_view::npos) return std::nullopt;
    std::size_t second = piece->find('\t', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    NumstatRecord record{piece->substr(0, first), piece->substr(first + 1, second - first - 1),
                         piece->substr(second + 1), std::nullopt};
    // With "-z" a rename leaves the path field empty and puts both paths in the next two pieces,
    // old one first: "3\t1\t", "old", "new".
    if (record.path.empty()) {
      auto from = next_piece();
      auto to = next_piece();
      if (!from || !to) return std::nullopt;
      record.old_path = *from;
      record.path = *to;
    }
    records.push_back(record);
  }
  return records;
}

}  // namespace vellumark
