/*
 * Chooses between the command line and standard input for a list of literal pathspecs. `input` is
 * written only on the second way, and the run then depends on it.
 */
#include "git_command/verbs/git_pathspecs.h"

namespace vellumark {

std::string literal_pathspec(std::string_view path) {
  std::string pathspec = ":(literal)";
  pathspec.append(path);
  return pathspec;
}

GitRun literal_paths_run(const std::filesystem::path& repository, GitArguments options,
                         std::span<const std::string> paths, std::string& input) {
  std::size_t bytes = 0;
  // The 11 is the ten characters of ":(literal)" and the closing NUL, so `bytes` is the exact size
  // of the standard input form.
  for (const std::string& path : paths) bytes += path.size() + 11;
  GitRun run = repository_run(repository, std::move(options));
  // Either bound alone is enough: 1,000 paths of 60 bytes pass the count but make 71,000 bytes, so
  // they go through standard input.
  if (paths.size() <= kMostCommandLinePathspecs && bytes <= kMostCommandLinePathspecBytes) {
    run.arguments.emplace_back("--");
    for (const std::string& path : paths) run.arguments.push_back(literal_pathspec(path));
    return run;
  }
  input.clear();
  input.reserve(bytes);
  for (const std::string& path : paths) input.append(literal_pathspec(path)).push_back('\0');
  run.arguments.emplace_back("--pathspec-from-file=-");
  run.arguments.emplace_back("--pathspec-file-nul");
  run.input = input;
  return run;
}

}  // namespace vellumark
