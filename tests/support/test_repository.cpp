/*
 * Runs git on a fixture folder through one function, git_in, which puts the fixed settings in
 * front of the caller's arguments. The other helpers differ in what they do with the result:
 * git_step asserts success, git_ok_raw records a failure and still returns the output, and git_ok
 * trims what git_ok_raw gave it.
 */
#include "support/test_repository.h"

#include <gtest/gtest.h>

namespace vellumark::testing {
namespace {

std::string shown_command(const std::vector<std::string>& arguments) {
  std::string shown = "git";
  for (const std::string& argument : arguments) shown += " " + argument;
  return shown;
}

}  // namespace

ProgramResult git_in(const std::filesystem::path& folder,
                     const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"/usr/bin/git",
                                   "-C",
                                   folder.string(),
                                   "-c",
                                   "user.name=Fixture Author",
                                   "-c",
                                   "user.email=fixture@example.invalid",
                                   "-c",
                                   "init.defaultBranch=main",
                                   "-c",
                                   "advice.detachedHead=false"};
  // The caller's arguments go last because git reads "-C" and "-c" as its own options only before
  // the subcommand.
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProgramOptions options;
  // A commit stores both dates and its hash covers both, so fixing one alone would still let the
  // hash change from run to run.
  options.environment["GIT_AUTHOR_DATE"] = "2024-01-02T03:04:05Z";
  options.environment["GIT_COMMITTER_DATE"] = "2024-01-02T03:04:05Z";
  return run_program(argv, options);
}

void git_step(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
  ProgramResult result = git_in(folder, arguments);
  ASSERT_EQ(result.exit_status, 0) << shown_command(arguments) << ": " << result.err;
}

std::string git_ok_raw(const std::filesystem::path& folder,
                       const std::vector<std::string>& arguments) {
  ProgramResult result = git_in(folder, arguments);
  // EXPECT_EQ rather than ASSERT_EQ, which returns without a value and so fits only void functions
  // such as git_step.
  EXPECT_EQ(result.exit_status, 0) << shown_command(arguments) << "\n" << result.out << result.err;
  return result.out;
}

std::string git_ok(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
  std::string out = git_ok_raw(folder, arguments);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace vellumark::testing
