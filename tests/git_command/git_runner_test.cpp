#include <unistd.h>

#include <gtest/gtest.h>

#include "git_command/git_environment.h"
#include "git_command/git_runner.h"
#include "git_command/logged_git_runs.h"
#include "git_command/operation_log.h"
#include "git_command/repository_arguments.h"
#include "git_command/slow_git_command.h"
#include "git_test_support.h"

namespace vellumark {
namespace {

using namespace std::chrono_literals;
using testing::captured_variable;
using testing::read_file;
using testing::ScopedEnvironment;
using testing::split_nul;
using testing::TempDir;

// Every test gets a home of its own, so no configuration of the machine's user applies.
class GitRunner : public ::testing::Test {
 protected:
  // The log's writer must be done with the file before the folder goes.
  void TearDown() override { flush_git_operation_log(); }
  std::filesystem::path repo() const { return work_ / "repo"; }
  void SetUp() override { std::filesystem::create_directories(repo()); }
  void use_git(const std::filesystem::path& git) { git_.emplace("VELLUMARK_GIT", git.string()); }
  std::vector<std::string> argv() const { return split_nul(read_file(fake_ / "argv")); }

  TempDir home_;
  ScopedEnvironment home_variable_{"HOME", home_.path().string()};
  ScopedEnvironment xdg_variable_{"XDG_CONFIG_HOME", (home_ / ".config").string()};
  TempDir fake_;
  TempDir work_;
  std::optional<ScopedEnvironment> git_;
};

TEST_F(GitRunner, RepositoryRunsCarryTheLeadingArgumentsAndEnvironment) {
  use_git(testing::write_recording_git(
      fake_.path(), "git version 2.40.0",
      "readlink /proc/$$/fd/0 > " + testing::quoted(fake_ / "stdin") + "\n"));
  GitRun status = repository_run(repo(), {"status", "--porcelain=v2"});
  status.optional_locks = false;
  ASSERT_TRUE(run_git(status));
  // A repository's own core.fsmonitor names a program: every run switches it off.
  EXPECT_EQ(argv(), (std::vector<std::string>{"-c", "safe.directory=" + repo().string(), "-C",
                                              repo().string(), "-c", "core.fsmonitor=false",
                                              "status", "--porcelain=v2"}));
  EXPECT_EQ(captured_variable(fake_ / "env", "GIT_OPTIONAL_LOCKS"), "0");
  EXPECT_EQ(captured_variable(fake_ / "env", "LC_MESSAGES"), "C");
  EXPECT_EQ(captured_variable(fake_ / "env", "PATH"), tool_search_path());
  EXPECT_EQ(read_file(fake_ / "stdin"), "/dev/null\n");

  // A relative path gets its absolute form as a second candidate; git still gets the path
  // as given.
  std::filesystem::path relative = std::filesystem::relative(repo());
  ASSERT_TRUE(relative.is_relative());
  ASSERT_TRUE(run_git(repository_run(relative, {"log"})));
  EXPECT_EQ(argv(),
            (std::vector<std::string>{"-c", "safe.directory=" + relative.string(), "-c",
                                      "safe.directory=" + repo().string(), "-C", relative.string(),
                                      "-c", "core.fsmonitor=false", "log"}));

  // Trailing and doubled separators name the same folder: one candidate.
  for (const std::string& written : {repo().string() + "/", work_.path().string() + "//repo"}) {
    ASSERT_TRUE(run_git(repository_run(written, {"log"})));
    EXPECT_EQ(argv(), (std::vector<std::string>{"-c", "safe.directory=" + written, "-C", written,
                                                "-c", "core.fsmonitor=false", "log"}));
  }
}

TEST_F(GitRunner, OptionalLocksAreOffOnlyWhereTheRunSaysSo) {
  use_git(testing::write_recording_git(fake_.path()));
  struct Case {
    std::vector<std::string> arguments;
    bool optional_locks;
    GitEnvironment environment;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{"status"}, false, {}, "0"},
      {{"status"}, true, {}, std::nullopt},
      {{"log", "status"}, false, {}, "0"},
      {{}, true, {}, std::nullopt},
      {{"status"}, false, {{"GIT_OPTIONAL_LOCKS", "1"}}, "1"},
  };
  for (const Case& c : cases) {
    GitRun run = repository_run(repo(), c.arguments);
    run.optional_locks = c.optional_locks;
    run.environment = c.environment;
    ASSERT_TRUE(run_git(run));
    EXPECT_EQ(captured_variable(fake_ / "env", "GIT_OPTIONAL_LOCKS"), c.expected)
        << (c.arguments.empty() ? "" : c.arguments[0]);
  }
}

TEST_F(GitRunner, RepositoriesOfAnotherAccountGetNoSafeDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another account";
  testing::make_repository(repo());
  ASSERT_TRUE(repository_owned_by_current_user(repo()));
  testing::shell("chown -R 54321:54321 " + testing::quoted(repo()));
  EXPECT_FALSE(repository_owned_by_current_user(repo()));
  EXPECT_FALSE(repository_owned_by_current_user(repo() / "subfolder"));

  // Git's own ownership check applies and its message reaches the user.
  auto refused = run_git_checked(repository_run(repo(), {"status"}));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text().find("dubious ownership"), std::string::npos)
      << refused.error().text();

  use_git(testing::write_recording_git(fake_.path()));
  ASSERT_TRUE(run_git(repository_run(repo(), {"status"})));
  EXPECT_EQ(argv(), (std::vector<std::string>{"-C", repo().string(), "-c", "core.fsmonitor=false",
                                              "status"}));
}

TEST_F(GitRunner, VersionGate) {
  struct Case {
    std::string version_output;
    std::string error;
  };
  const std::string prefix = "Git is not installed or could not be started: ";
  const Case cases[] = {
      {"git version 2.16.2",
       prefix + "Vellumark requires Git 2.17 or newer; found git version 2.16.2."},
      {"git version 2.16.9",
       prefix + "Vellumark requires Git 2.17 or newer; found git version 2.16.9."},
      {"git version 1.99.0",
       prefix + "Vellumark requires Git 2.17 or newer; found git version 1.99.0."},
      {"git version 2.17.0", ""},
      {"git version 2.17", ""},
      {"git version 3.0.0", ""},
      {"git version 2.45.1.windows.1", ""},
      {"no version here", prefix + "Could not identify the Git version from: no version here"},
      {"", prefix + "The executable returned no version."},
  };
  int i = 0;
  for (const Case& c : cases) {
    std::filesystem::path folder = fake_ / std::to_string(i++);
    std::filesystem::create_directories(folder);
    std::filesystem::path count = folder / "probes";
    testing::write_script(folder / "git", "if [ \"$1\" = --version ]; then echo x >> " +
                                              testing::quoted(count) + "; echo '" +
                                              c.version_output + "'; fi\nexit 0\n");
    ScopedEnvironment git("VELLUMARK_GIT", (folder / "git").string());
    for (int run = 0; run < 2; ++run) {
      auto result = run_git(repository_run(repo(), {"status"}));
      if (c.error.empty()) {
        EXPECT_TRUE(result) << c.version_output << ": " << result.error().text();
      } else {
        ASSERT_FALSE(result) << c.version_output;
        EXPECT_EQ(result.error().kind(), AppErrorKind::GitUnavailable);
        EXPECT_EQ(result.error().text(), c.error);
      }
    }
    // A passing executable is probed once; a refused one on every command.
    EXPECT_EQ(read_file(count), c.error.empty() ? "x\n" : "x\nx\n") << c.version_output;
  }

  ScopedEnvironment folder_as_git("VELLUMARK_GIT", fake_.path().string());
  auto result = run_git(repository_run(repo(), {"status"}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), prefix + "VELLUMARK_GIT does not point to an executable file: " +
                                       fake_.path().string());
}

TEST_F(GitRunner, ExitCodesAndTexts) {
  auto git = fake_ / "git";
  auto set_behaviour = [&](const std::string& body) {
    testing::write_script(
        git, "if [ \"$1\" = --version ]; then echo git version 2.40.0; exit 0; fi\n" + body + "\n");
    use_git(git);
  };
  set_behaviour("echo x; echo y >&2; exit 1");
  auto raw = run_git(repository_run(repo(), {"log"}));
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->exit_code, 1u);
  EXPECT_EQ(raw->stdout_bytes, "x\n");
  EXPECT_EQ(raw->stderr_bytes, "y\n");
  auto checked = run_git_checked(repository_run(repo(), {"log"}));
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().text(), "Git failed: x\ny");

  set_behaviour("exit 128");
  EXPECT_EQ(checked_text(run_git(repository_run(repo(), {"log"}))).error().text(), "Git failed: ");

  set_behaviour("kill -KILL $$");
  auto killed = run_git(repository_run(repo(), {"log"}));
  ASSERT_TRUE(killed);
  EXPECT_EQ(killed->exit_code, 137u);
  EXPECT_FALSE(killed->succeeded()) << "a signal death never reads as success";

  set_behaviour("printf '  keep\\r\\n \\377'");
  EXPECT_EQ(run_git_checked(repository_run(repo(), {"log"}))->stdout_bytes, "  keep\r\n \377")
      << "the bytes as git wrote them";
  EXPECT_EQ(checked_text(run_git(repository_run(repo(), {"log"}))), "keep\n \xef\xbf\xbd");

  set_behaviour("head -c 16777216 /dev/zero >&2");
  auto loud = run_git(repository_run(repo(), {"log"}));
  ASSERT_TRUE(loud);
  EXPECT_EQ(loud->stderr_bytes.size(), 16u << 20);
}

// A fake git that answers the version probe and runs the script for everything else.
std::filesystem::path scripted_git(const std::filesystem::path& folder, const std::string& script) {
  testing::write_script(
      folder / "git",
      "if [ \"$1\" = --version ]; then echo git version 2.40.0; exit 0; fi\n" + script + "\n");
  return folder / "git";
}

TEST_F(GitRunner, ABoundedReadStopsAnEndlessWriterOneBytePastTheBound) {
  use_git(scripted_git(fake_.path(), "exec yes"));
  GitRun run = repository_run(repo(), {"show"});
  run.stdout_limit = 100'000;
  auto started = std::chrono::steady_clock::now();
  auto output = run_git(run);
  ASSERT_TRUE(output) << output.error().text();
  EXPECT_TRUE(output->stdout_over_limit);
  EXPECT_FALSE(output->succeeded());
  EXPECT_EQ(output->stdout_bytes.size(), 100'001u);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(GitRunner, ABoundedReadKeepsEverythingUpToTheBound) {
  struct Case {
    std::string script;
    std::size_t bound;
    std::string out;
    std::string err;
    std::uint32_t exit_code;
    bool over;
  };
  const std::vector<Case> cases = {
      {"printf abc", 3, "abc", "", 0, false},
      {"printf abcd", 3, "abcd", "", 0, true},
      {"printf out; printf err >&2; exit 3", 10, "out", "err", 3, false},
      {"exit 0", 0, "", "", 0, false},
  };
  for (const Case& c : cases) {
    use_git(scripted_git(fake_.path(), c.script));
    GitRun run = repository_run(repo(), {"show"});
    run.stdout_limit = c.bound;
    auto output = run_git(run);
    ASSERT_TRUE(output) << c.script << ": " << output.error().text();
    EXPECT_EQ(output->stdout_bytes, c.out) << c.script;
    EXPECT_EQ(output->stdout_over_limit, c.over) << c.script;
    if (!c.over) {
      EXPECT_EQ(output->stderr_bytes, c.err) << c.script;
      EXPECT_EQ(output->exit_code, c.exit_code) << c.script;
    }
  }
}

TEST_F(GitRunner, AStreamedReadHandsOnEveryByteAndASinkThatDeclinesEndsTheRun) {
  use_git(scripted_git(fake_.path(), "head -c 300000 /dev/zero; echo done >&2"));
  std::size_t taken = 0;
  GitStdoutSink sink;
  sink.take = [&](std::string_view bytes) {
    taken += bytes.size();
    return true;
  };
  GitRun run = repository_run(repo(), {"log"});
  run.stdout_sink = &sink;
  auto output = run_git(run);
  ASSERT_TRUE(output) << output.error().text();
  EXPECT_EQ(taken, 300'000u);
  EXPECT_TRUE(output->stdout_bytes.empty());
  EXPECT_EQ(output->stderr_bytes, "done\n");
  EXPECT_TRUE(output->succeeded());

  use_git(scripted_git(fake_.path(), "exec yes"));
  sink.take = [](std::string_view) { return false; };
  auto stopped = run_git(run);
  ASSERT_TRUE(stopped) << stopped.error().text();
  EXPECT_TRUE(stopped->stopped);
  EXPECT_FALSE(stopped->succeeded());
}

TEST_F(GitRunner, AGitThatCannotStartOrOverrunsIsSaidSo) {
  use_git(fake_ / "missing");
  auto missing = run_git(repository_run(repo(), {"show"}));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), AppErrorKind::GitUnavailable);

  use_git(scripted_git(fake_.path(), "sleep 30"));
  GitRun run = repository_run(repo(), {"show"});
  run.stdout_limit = 10;
  run.deadline = GitRunDeadline{200ms, "too slow"};
  auto slow = run_git(run);
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().text(), "Git failed: too slow");
  EXPECT_EQ(slow.error().git_failure(), GitFailure::TimedOut);
}

TEST_F(GitRunner, PlainRunsHaveDeadlines) {
  testing::write_script(fake_ / "git",
                        "if [ \"$1\" = --version ]; then echo git version 2.40.0; exit 0; fi\n"
                        "echo started; exec sleep 30\n");
  use_git(fake_ / "git");
  GitRunDeadline short_deadline{200ms, "Git command timed out after 2 minutes."};
  auto started = std::chrono::steady_clock::now();
  GitRun run = repository_run(repo(), {"log"});
  run.deadline = short_deadline;
  auto result = run_git(run);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "Git failed: Git command timed out after 2 minutes.\nstarted");
  EXPECT_EQ(kGitQueryDeadline.limit, 2min);
  EXPECT_EQ(kGitChangeDeadline.limit, 15min);
}

// Real git: MiB of input to a command that answers every line; its answers fill the output
// pipe long before the input is written, so input and output must move together.
TEST_F(GitRunner, LargeInputWhileOutputDrains) {
  testing::make_repository(repo());
  auto head = checked_text(run_git(repository_run(repo(), {"rev-parse", "HEAD"})));
  ASSERT_TRUE(head) << head.error().text();
  std::string input;
  for (int i = 0; i < 50'000; ++i) input += *head + "\n";
  ASSERT_GT(input.size(), 1u << 20);
  GitRun batch = repository_run(repo(), {"cat-file", "--batch-check", "--buffer"});
  batch.input = input;
  auto result = run_git(batch);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->exit_code, 0u) << result->stderr_bytes;
  std::string answer = *head + " commit 168\n";
  EXPECT_EQ(result->stdout_bytes.size(), answer.size() * 50'000);
  EXPECT_TRUE(result->stdout_bytes.starts_with(answer)) << result->stdout_bytes.substr(0, 80);
}

TEST_F(GitRunner, LoggedRunsRecordCompletedUserEntries) {
  ASSERT_TRUE(load_git_operation_log(work_ / "data" / "git-operation-log.json"));
  testing::write_script(fake_ / "git",
                        "if [ \"$1\" = --version ]; then echo git version 2.40.0; exit 0; fi\n"
                        "echo x; echo y >&2; exit 1\n");
  use_git(fake_ / "git");
  auto logged = [&](GitArguments arguments, GitLogging logging,
                    std::optional<std::string_view> input = std::nullopt) {
    GitRun run = repository_run(repo(), std::move(arguments));
    run.logging = logging;
    run.input = input;
    return run_git(run);
  };
  auto raw = logged({"worktree", "prune"}, GitLogging::Output);
  ASSERT_TRUE(raw) << "a failing exit is still an output";
  auto text = checked_text(logged({"stash", "drop", "stash@{0}"}, GitLogging::Checked));
  ASSERT_FALSE(text);
  auto with_input = checked_text(logged({"apply", "--cached"}, GitLogging::Output, "patch"));
  ASSERT_FALSE(with_input);
  EXPECT_EQ(with_input.error().text(), "Git failed: x\ny");
  ScopedEnvironment missing("VELLUMARK_GIT", (fake_ / "missing").string());
  ASSERT_FALSE(logged({"log"}, GitLogging::Output));

  auto entries = read_git_operation_log(repo());
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].command, "git worktree prune");
  EXPECT_EQ(entries[0].output, "x\ny");
  EXPECT_EQ(entries[1].command, "git stash drop 'stash@{0}'");
  EXPECT_EQ(entries[1].output, "Git failed: x\ny");
  EXPECT_EQ(entries[2].output, "x\ny");
  EXPECT_EQ(entries[3].output,
            "Git is not installed or could not be started: VELLUMARK_GIT does "
            "not point to an executable file: " +
                (fake_ / "missing").string());
  for (const GitOperationLogEntry& entry : entries) {
    EXPECT_FALSE(entry.succeeded);
    EXPECT_TRUE(entry.completed);
    EXPECT_FALSE(entry.automatic);
  }
}

TEST_F(GitRunner, DiagnosticsRecords) {
  testing::process_diagnostics();
  testing::write_script(fake_ / "git",
                        "if [ \"$1\" = --version ]; then echo git version 2.40.0; exit 0; fi\n"
                        "sleep 0.3\n");
  use_git(fake_ / "git");
  set_slow_git_command_logging(true);
  ASSERT_TRUE(run_git(repository_run(repo(), {"fetch", "https://user:secret@example.invalid/r"})));
  set_slow_git_command_logging(false);
  ASSERT_TRUE(run_git(repository_run(repo(), {"log"})));
  std::string log = testing::process_diagnostics();
  EXPECT_NE(log.find(" background_command_created program=\"git\"\n"), std::string::npos);
  std::size_t slow = log.find(" slow_git_command slow Git command: ");
  ASSERT_NE(slow, std::string::npos) << log;
  std::string line = log.substr(slow, log.find('\n', slow) - slow);
  EXPECT_NE(line.find(" ms, exit 0, repo " + repo().string() +
                      ", git -C <repo> fetch https://***@example.invalid/r"),
            std::string::npos)
      << line;
  EXPECT_EQ(log.find("secret"), std::string::npos);
  EXPECT_EQ(log.find("git -C <repo> log"), std::string::npos) << "the switch was off";

  EXPECT_EQ(slow_git_command_detail("/r", {"status"}, 1234567us, 0xFFFFFFFFu),
            "slow Git command: 1234 ms, exit -1, repo /r, git -C <repo> status");
  EXPECT_EQ(slow_git_command_detail("/r", {}, 250ms, std::nullopt),
            "slow Git command: 250 ms, exit unknown, repo /r, git -C <repo> ");
  set_slow_git_command_logging(true);
  log_slow_git_command("/threshold-249", {"x"}, 249999us, 0);
  log_slow_git_command("/threshold-250", {"x"}, 250ms, 0);
  set_slow_git_command_logging(false);
  log = testing::process_diagnostics();
  EXPECT_EQ(log.find("/threshold-249"), std::string::npos);
  EXPECT_NE(log.find("/threshold-250"), std::string::npos);
}

TEST(GitEnvironment, BundleVariablesUnlessTheApplicationHasThem) {
  BundledGit bundle{
      "/b/bin/git", "/b", "/b/libexec/git-core", "/b/share/git-core/templates", {"/b/bin"}};
  {
    ScopedEnvironment exec("GIT_EXEC_PATH", std::nullopt);
    ScopedEnvironment templates("GIT_TEMPLATE_DIR", "/mine");
    platform::ChildCommand command("/b/bin/git");
    ASSERT_TRUE(apply_bundled_git_env(bundle, command, "/usr/bin:/bin"));
    EXPECT_EQ(command.environment_value("PATH"), "/b/bin:/usr/bin:/bin");
    EXPECT_EQ(command.environment_value("GIT_EXEC_PATH"), "/b/libexec/git-core");
    EXPECT_EQ(command.environment_value("GIT_TEMPLATE_DIR"), "/mine") << "inherited, unchanged";
  }
  bundle.bin_folders = {"/b:in"};
  platform::ChildCommand command("/b/bin/git");
  EXPECT_EQ(apply_bundled_git_env(bundle, command, "/usr/bin"),
            std::unexpected("path segment contains separator `:`"));
  EXPECT_EQ(command.environment_value("PATH"), platform::process_environment_value("PATH"));
}

}  // namespace
}  // namespace vellumark
