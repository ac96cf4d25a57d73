/*
 * Checks how environment variables decide whether reads go through libgit2 or the git command
 * line. Two questions are kept apart: which backend is chosen, reported as JSON, and whether
 * something blocks libgit2 reads, reported as a reason text. The functions read the process
 * environment, so each test sets its variables before asking. The last test also starts the
 * diagnostics log, because asking for the blocker can write a record there.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/diagnostics_log.h"
#include "libgit2/read_backend.h"
#include "repository/repository_records.h"
#include "repository/repository_test_support.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

using testing::ScopedVariable;

// The two inputs are unset when they hold no value. An expected blocker without a value means that
// libgit2 reads are not blocked, whatever backend the JSON names.
struct BackendCase {
  std::string name;
  std::optional<std::string> read_backend;
  std::optional<std::string> custom_git;
  std::string expected_json;
  std::optional<std::string> expected_blocker;
};

class ReadBackendChoice : public ::testing::TestWithParam<BackendCase> {
 protected:
  // As a fixture member this is built before the test body runs, so the variables the body sets
  // are applied after it.
  testing::WithoutGitVariables no_git_variables_;
};

TEST_P(ReadBackendChoice, CombinesTheEnvironmentAndTheSettings) {
  const BackendCase& test = GetParam();
  ScopedVariable backend("VELLUMARK_READ_BACKEND", test.read_backend);
  ScopedVariable git("VELLUMARK_GIT", test.custom_git);
  EXPECT_EQ(encode_read_backend_status(resolve_read_backend()).value(), test.expected_json);
  // The blocker does not simply follow the backend: for "LIBGIT2" the JSON says cli, yet no
  // blocker is expected.
  EXPECT_EQ(libgit2_read_blocker(), test.expected_blocker);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBackendChoice,
    ::testing::Values(
        BackendCase{
            "nothing_set", std::nullopt, std::nullopt,
            R"({"libraryAvailable":true,"forceGitCli":false,"backend":"libgit2","environmentOverride":false,"customGitOverride":false})",
            std::nullopt},
        BackendCase{
            "libgit2_asked", "libgit2", std::nullopt,
            R"({"libraryAvailable":true,"forceGitCli":false,"backend":"libgit2","environmentOverride":true,"customGitOverride":false})",
            std::nullopt},
        BackendCase{
            "capitals", "LIBGIT2", std::nullopt,
            R"({"libraryAvailable":true,"forceGitCli":false,"backend":"cli","environmentOverride":true,"customGitOverride":false})",
            std::nullopt},
        BackendCase{
            "leading_blank", " libgit2", std::nullopt,
            R"({"libraryAvailable":true,"forceGitCli":false,"backend":"cli","environmentOverride":true,"customGitOverride":false})",
            std::nullopt},
        BackendCase{
            "empty_custom_git", "libgit2", "",
            R"({"libraryAvailable":true,"forceGitCli":false,"backend":"cli","environmentOverride":true,"customGitOverride":true})",
            "Custom Git override requires CLI inspection"}),
    [](const auto& info) { return info.param.name; });

// The first four variables must not block: three are GIT_ names that are tolerated, and the fourth
// is lower case, which is a different variable where names are case-sensitive. GIT_DIR, added
// afterwards, is then the sole cause of the change.
TEST(GitEnvironmentBlocker, NamesTheFirstVariableLibgit2WouldNotHonour) {
  testing::WithoutGitVariables no_git_variables;
  ScopedVariable pager("GIT_PAGER", "less");
  ScopedVariable locks("GIT_OPTIONAL_LOCKS", "0");
  ScopedVariable prompt("GIT_TERMINAL_PROMPT", "0");
  ScopedVariable lower("git_dir", "/tmp");
  EXPECT_EQ(find_unsupported_git_environment_variable(), std::nullopt);
  EXPECT_EQ(libgit2_read_blocker(), std::nullopt);

  ScopedVariable git_dir("GIT_DIR", "/tmp/elsewhere");
  EXPECT_EQ(libgit2_read_blocker(), "Prototype unavailable with GIT_DIR; use the Git CLI");
  // The choice itself still says libgit2: the blocker is asked separately.
  EXPECT_EQ(resolve_read_backend().backend, ReadBackend::libgit2);
}

// Every read of the session goes to git then; the log says why once, not once per read. Once
// is once a process, so this test has a suite of its own: the test above asks first otherwise.
TEST(GitEnvironmentBlockerLog, TheReasonIsWrittenOncePerSession) {
  testing::WithoutGitVariables no_git_variables;
  testing::TempDir data;
  // The log has to be started before the first blocker question, because the reason is written at
  // that moment and not repeated later.
  init_app_diagnostics(data.path(), true);
  ScopedVariable certificates("GIT_SSL_CAINFO", "/etc/ssl/certs/ca-certificates.crt");
  // The reason is returned on all three calls; only the log record is limited to one.
  for (int read = 0; read < 3; ++read)
    EXPECT_EQ(libgit2_read_blocker(), "Prototype unavailable with GIT_SSL_CAINFO; use the Git CLI");
  std::vector<std::string> records =
      testing::diagnostics_records(*app_diagnostics_log_path(), "read_backend_blocked");
  // The assertion also guards the access to records[0] below, which would be undefined on an empty
  // list.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].find("reason=Prototype unavailable with GIT_SSL_CAINFO; use the Git CLI "
                            "reads=cli scope=session"),
            std::string::npos)
      << records[0];
}

}  // namespace
}  // namespace vellumark
