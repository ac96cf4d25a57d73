/*
 * Describes blame runs for line ranges, either at a revision or for contents given by the caller.
 * Both start from the same options and ranges and then add what to blame, with the path last.
 */
#include "git_command/verbs/git_blame.h"

namespace vellumark {

namespace {

GitRun ranges_run(const std::filesystem::path& repository,
                  const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) {
  GitRun run;
  run.repository = repository;
  run.arguments = {"blame", "--follow", "--line-porcelain", "--no-textconv"};
  // Each range becomes its own "-L" option: {3, 7} gives "-L" "3,7". With no ranges git blames the
  // whole file.
  for (const auto& [first, last] : ranges) {
    run.arguments.emplace_back("-L");
    run.arguments.push_back(std::to_string(first) + "," + std::to_string(last));
  }
  return run;
}

}  // namespace

GitRun blame_contents_run(const std::filesystem::path& repository,
                          const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges,
                          std::string_view contents, std::string_view path) {
  GitRun run = ranges_run(repository, ranges);
  // "--contents -" reads `run.input`; the "--" keeps a path that starts with "-" from being read
  // as an option.
  run.arguments.insert(run.arguments.end(), {"--contents", "-", "--"});
  run.arguments.emplace_back(path);
  run.input = contents;
  return run;
}

GitRun blame_run(const std::filesystem::path& repository,
                 const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges,
                 std::string_view revision, std::string_view path) {
  GitRun run = ranges_run(repository, ranges);
  // The revision must stand before "--", since git takes what follows as paths.
  run.arguments.emplace_back(revision);
  run.arguments.emplace_back("--");
  run.arguments.emplace_back(path);
  return run;
}

}  // namespace vellumark
