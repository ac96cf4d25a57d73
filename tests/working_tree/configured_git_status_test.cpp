#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "configuration/tool_config.h"
#include "git_command/tool_search_path.h"
#include "git_command/version_gate.h"
#include "working_tree/cli_status.h"
#include "working_tree/differential_harness.h"
#include "working_tree/line_counts.h"
#include "working_tree/status_fixtures.h"
#include "working_tree/working_tree_records.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::committed_repository;
using testing::git_ok_printed;
using testing::write_file;

// A git from before porcelain v2: it refuses "--porcelain=v2" the way such a git did and hands
// everything else to the real git. Each run appends its arguments to a log, one line a run.
fs::path write_git_without_porcelain_v2(const fs::path& folder) {
  fs::path script = folder / "git";
  std::string log = (folder / "runs.log").string();
  write_file(script,
             "#!/bin/sh\n"
             "echo \"$*\" >> '" +
                 log +
                 "'\n"
                 "for argument in \"$@\"; do\n"
                 "  if [ \"$argument\" = --porcelain=v2 ]; then\n"
                 "    echo \"error: option \\`porcelain' takes no value\" >&2\n"
                 "    echo 'usage: git status [<options>] [--] <pathspec>...' >&2\n"
                 "    exit 129\n"
                 "  fi\n"
                 "done\n"
                 "exec /usr/bin/git \"$@\"\n");
  ::chmod(script.c_str(), 0755);
  return script;
}

// How many status runs of each form the fake git saw since the last call.
struct StatusRuns {
  int v2 = 0;
  int v1 = 0;
  bool operator==(const StatusRuns&) const = default;
};

class RunLog {
 public:
  explicit RunLog(fs::path file) : file_(std::move(file)) {}
  StatusRuns since_last_look() {
    std::string text = fs::exists(file_) ? testing::read_file(file_) : "";
    StatusRuns runs;
    std::size_t start = seen_;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string_view line(text.data() + start, end - start);
      if (line.find(" status --porcelain=v2 ") != std::string_view::npos) ++runs.v2;
      if (line.find(" status --porcelain=v1 ") != std::string_view::npos) ++runs.v1;
      start = end + 1;
    }
    seen_ = text.size();
    return runs;
  }

 private:
  fs::path file_;
  std::size_t seen_ = 0;
};

// The configured git of the tool settings is the seam: the settings live in a process-wide
// store, filled here from a folder of this suite's own and put back after every test.
class ConfiguredGitStatus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static testing::TempDir data;
    load_tool_config(data.path());
  }
  void SetUp() override { reset_porcelain_v1_fallback(); }
  void TearDown() override {
    ASSERT_TRUE(update_tool_config([](ToolConfig& config) { config.git_path.reset(); }));
    advance_tool_configuration_generation();
    forget_git_startup_check();
    reset_porcelain_v1_fallback();
  }
  static void use_git(const fs::path& git) {
    ASSERT_TRUE(update_tool_config([&](ToolConfig& config) { config.git_path = git.string(); }));
  }

  // Renamed, modified, deleted, a gitlink, an untracked name with an invalid byte: every kind
  // of record the two forms print differently.
  fs::path changed_repository() {
    fs::path repo = committed_repository(
        root_.path(), {{"a.txt", "1\n"}, {"b.txt", "2\n2\n"}, {"c d.txt", "3\n"}});
    testing::change_every_record_kind(repo, "x\ny\n");
    return repo;
  }

  std::string answer(const fs::path& repo) {
    auto entries = read_cli_status_with_counts(repo, cache_, repo);
    EXPECT_TRUE(entries) << entries.error().text();
    if (!entries) return "";
    return encode_working_tree_status_entries(*entries).value_or("");
  }

  // A git that fails the numstat runs named by their last arguments and is real otherwise.
  fs::path write_git_failing_numstat(bool staged, bool unstaged) {
    fs::path script = bin_ / "git";
    std::string body =
        "#!/bin/sh\n"
        "case \"$*\" in\n";
    if (staged)
      body += "  *' diff --numstat '*' --cached') echo 'staged side broke' >&2; exit 1;;\n";
    if (unstaged) body += "  *' diff --numstat '*) echo 'unstaged side broke' >&2; exit 1;;\n";
    body += "esac\nexec /usr/bin/git \"$@\"\n";
    write_file(script, body);
    ::chmod(script.c_str(), 0755);
    return script;
  }

  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
  testing::TempDir bin_;
  RepositoryCache cache_;
};

TEST_F(ConfiguredGitStatus, AGitWithoutV2IsReadThroughV1UntilDetectionIsReset) {
  fs::path repo = changed_repository();
  std::string through_v2 = answer(repo);
  ASSERT_FALSE(porcelain_v1_fallback_active());
  ASSERT_NE(through_v2, "[]");

  use_git(write_git_without_porcelain_v2(bin_.path()));
  RunLog log(bin_ / "runs.log");
  EXPECT_EQ(answer(repo), through_v2) << "v1 answers what v2 answered";
  EXPECT_EQ(log.since_last_look(), (StatusRuns{1, 1}));
  EXPECT_TRUE(porcelain_v1_fallback_active());

  EXPECT_EQ(answer(repo), through_v2);
  EXPECT_EQ(log.since_last_look(), (StatusRuns{0, 1})) << "the refusing v2 run is not repeated";
  EXPECT_TRUE(porcelain_v1_fallback_active());

  reset_porcelain_v1_fallback();
  EXPECT_FALSE(porcelain_v1_fallback_active());
  EXPECT_EQ(answer(repo), through_v2);
  EXPECT_EQ(log.since_last_look(), (StatusRuns{1, 1})) << "after a reset v2 is tried again";
  EXPECT_TRUE(porcelain_v1_fallback_active());

  // What saving a git path or refreshing tool detection does.
  advance_tool_configuration_generation();
  EXPECT_FALSE(porcelain_v1_fallback_active());
  EXPECT_EQ(answer(repo), through_v2);
  EXPECT_EQ(log.since_last_look(), (StatusRuns{1, 1}));
}

TEST_F(ConfiguredGitStatus, ChoosingAnotherGitGoesBackToV2) {
  fs::path repo = changed_repository();
  std::string through_v2 = answer(repo);
  use_git(write_git_without_porcelain_v2(bin_.path()));
  EXPECT_EQ(answer(repo), through_v2);
  ASSERT_TRUE(porcelain_v1_fallback_active());

  use_git("/usr/bin/git");
  advance_tool_configuration_generation();
  EXPECT_FALSE(porcelain_v1_fallback_active());
  EXPECT_EQ(answer(repo), through_v2);
  EXPECT_FALSE(porcelain_v1_fallback_active()) << "the real git reads v2 without falling back";
}

TEST_F(ConfiguredGitStatus, AFailureOfBothFormsKeepsV2AndReportsTheV2Error) {
  fs::path repo = changed_repository();
  fs::path git = bin_ / "git";
  write_file(git,
             "#!/bin/sh\n"
             "if [ \"$1\" = --version ]; then exec /usr/bin/git --version; fi\n"
             "echo \"refused: $*\" >&2\n"
             "exit 128\n");
  ::chmod(git.c_str(), 0755);
  use_git(git);
  auto entries = read_cli_status_records(repo);
  ASSERT_FALSE(entries);
  EXPECT_NE(entries.error().text().find("--porcelain=v2"), std::string::npos)
      << entries.error().text();
  EXPECT_FALSE(porcelain_v1_fallback_active());
}

// The two numstat runs go on side by side; a failure still fails the whole count, and when both
// fail the staged side's is the one reported, as when they ran one after the other.
TEST_F(ConfiguredGitStatus, ANumstatFailureFailsTheCountsWithTheStagedSideFirst) {
  fs::path repo = changed_repository();
  write_file(repo / "renamed.txt", "staged and then changed\n");
  struct Case {
    bool staged_fails;
    bool unstaged_fails;
    std::string message;
  };
  const std::vector<Case> cases = {
      {true, true, "staged side broke"},
      {true, false, "staged side broke"},
      {false, true, "unstaged side broke"},
  };
  for (const Case& c : cases) {
    use_git(write_git_failing_numstat(c.staged_fails, c.unstaged_fails));
    auto entries = read_cli_status_with_counts(repo, cache_, repo);
    ASSERT_FALSE(entries) << c.message;
    EXPECT_EQ(entries.error().payload(), c.message);
  }
  use_git(write_git_failing_numstat(false, false));
  EXPECT_TRUE(read_cli_status_with_counts(repo, cache_, repo));
}

}  // namespace
}  // namespace vellumark
