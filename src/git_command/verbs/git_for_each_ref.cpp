/*
 * Builds "git for-each-ref" runs. for_each_ref_run lays down the verb, the format and the
 * patterns, and the other three extend its argument list, so they depend on the order in which it
 * places them.
 */
#include "git_command/verbs/git_for_each_ref.h"

namespace vellumark {
namespace {

// Atoms "refname" and "objectname" with the default separator give
// "--format=%(refname)%09%(objectname)".
std::string format_option(const RefLineFormat& format) {
  std::string option = "--format=";
  for (std::size_t at = 0; at < format.atoms.size(); ++at) {
    if (at > 0) option += format.separator;
    option += "%(";
    option += format.atoms[at];
    option += ')';
  }
  return option;
}

}  // namespace

GitRun for_each_ref_run(const std::filesystem::path& repository, const RefLineFormat& format,
                        std::initializer_list<std::string_view> patterns,
                        std::optional<std::size_t> count) {
  GitRun run;
  run.repository = repository;
  run.arguments = {"-c", "core.warnAmbiguousRefs=true", "for-each-ref"};
  if (count) run.arguments.push_back("--count=" + std::to_string(*count));
  if (!format.atoms.empty()) run.arguments.push_back(format_option(format));
  for (std::string_view pattern : patterns) run.arguments.emplace_back(pattern);
  return run;
}

GitRun named_refs_run(const std::filesystem::path& repository, const RefLineFormat& format,
                      std::span<const std::string> full_names) {
  // With no full names the run has no pattern at all, and git then lists every reference.
  GitRun run = for_each_ref_run(repository, format, {});
  // Full names begin with "refs/", so none reads as an option.
  run.arguments.insert(run.arguments.end(), full_names.begin(), full_names.end());
  return run;
}

GitRun refs_containing_run(const std::filesystem::path& repository, const std::string& commit,
                           std::string_view pattern) {
  // "--contains" travels as the last pattern so that the commit pushed next becomes its value; the
  // real pattern must follow the commit.
  GitRun run = for_each_ref_run(repository, {{"refname:short"}}, {"--contains"});
  run.arguments.push_back(commit);
  run.arguments.emplace_back(pattern);
  return run;
}

GitRun tags_pointing_at_run(const std::filesystem::path& repository, const std::string& object,
                            const RefLineFormat& format) {
  GitRun run = for_each_ref_run(repository, format, {"refs/tags"});
  // Position 3 is just behind "-c", its setting and the verb, ahead of the format and the pattern.
  // Another argument placed before the verb would shift it.
  run.arguments.insert(run.arguments.begin() + 3, "--points-at=" + object);
  return run;
}

}  // namespace vellumark
