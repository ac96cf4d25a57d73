/*
 * Builds the "ls-files" runs and reads the records their "--stage" output holds. The builders only
 * put arguments together; a caller runs them and hands the output to one of the two parsers.
 * `parse_index_entries` refuses the whole output at the first bad record, while `gitlink_paths`
 * passes over what it cannot use. The strict parser returns views, so the output text must outlive
 * its entries.
 */
#include "git_command/verbs/git_ls_files.h"

#include "git_command/verbs/git_output_records.h"

namespace vellumark {

// Every listing is NUL-separated: paths exactly as git holds them, never quoted.
GitRun ls_files_run(const std::filesystem::path& repository) {
  return repository_run(repository, "ls-files", {"-z"});
}

GitRun ignored_files_run(const std::filesystem::path& repository, bool directories) {
  GitArguments options = {"--others", "--ignored", "--exclude-standard"};
  if (directories) options.emplace_back("--directory");
  options.emplace_back("-z");
  return repository_run(repository, "ls-files", std::move(options));
}

GitRun staged_files_run(const std::filesystem::path& repository) {
  return repository_run(repository, "ls-files", {"--stage", "-z"});
}

GitRun unmerged_files_run(const std::filesystem::path& repository) {
  return repository_run(repository, "ls-files", {"--unmerged", "-z"});
}

GitRun staged_entries_run(const std::filesystem::path& repository,
                          std::span<const std::string> paths) {
  GitRun run = repository_run(repository, "ls-files", {"--stage", "-z"});
  if (paths.empty()) return run;
  run.arguments.emplace_back("--");
  // The "literal" magic turns off wildcards, so a file named "a*.txt" selects itself and not
  // "ab.txt".
  for (const std::string& path : paths) run.arguments.push_back(":(literal)" + path);
  return run;
}

GitRun tracked_paths_run(const std::filesystem::path& repository,
                         std::span<const std::string> paths) {
  // With no paths nothing follows "--", and git then lists every tracked path, so a caller with an
  // empty selection must not expect empty output.
  GitRun run = repository_run(repository, "ls-files", {"--cached", "-z", "--"});
  for (const std::string& path : paths) run.arguments.push_back(":(literal)" + path);
  return run;
}

GitRun untracked_and_ignored_run(const std::filesystem::path& repository) {
  return repository_run(repository, "ls-files", {"--others", "--directory", "-z"});
}

namespace {

bool is_hex_id(std::string_view text) {
  if (text.size() != 40 && text.size() != 64) return false;
  for (char c : text) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

bool is_index_mode(std::string_view mode) {
  return mode == "100644" || mode == "100755" || mode == "120000" || mode == "160000";
}

}  // namespace

std::optional<std::vector<IndexEntry>> parse_index_entries(std::string_view staged_output) {
  // Each record ends in a NUL, so another last byte means the output was cut short. Empty output
  // is valid and gives an empty list, not none.
  if (!staged_output.empty() && staged_output.back() != '\0') return std::nullopt;
  std::vector<IndexEntry> entries;
  for (std::string_view record : nul_records(staged_output)) {
    // The first tab ends the fields; later tabs belong to the path, which "-z" leaves unquoted.
    std::size_t tab = record.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    std::string_view fields = record.substr(0, tab);
    std::string_view path = record.substr(tab + 1);
    std::size_t first = fields.find(' ');
    // A missing first blank carries over as npos, so the one check below covers both. In "100644
    // <40 digits> 2" the blanks stand at 6 and 47, and the id is the 40 characters from 7.
    std::size_t second = first == std::string_view::npos ? first : fields.find(' ', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    IndexEntry entry{fields.substr(0, first), fields.substr(first + 1, second - first - 1), '0',
                     path};
    std::string_view stage = fields.substr(second + 1);
    if (!is_index_mode(entry.mode) || !is_hex_id(entry.object_id) || stage.size() != 1 ||
        stage[0] < '0' || stage[0] > '3' || path.empty()) {
      return std::nullopt;
    }
    entry.stage = stage[0];
    entries.push_back(entry);
  }
  return entries;
}

std::set<std::string> gitlink_paths(std::string_view staged_output) {
  std::set<std::string> paths;
  for (std::string_view record : nul_records(staged_output)) {
    // The blank after the mode makes it a whole field.
    if (record.size() < 7 || !record.starts_with("160000 ")) continue;
    std::size_t tab = record.find('\t');
    if (tab == std::string_view::npos) continue;
    // A conflicted gitlink has a record for each stage; the set keeps its path once.
    paths.insert(std::string(record.substr(tab + 1)));
  }
  return paths;
}

}  // namespace vellumark
