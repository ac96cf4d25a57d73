#include "tool_compatibility/compatibility_probes.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/deep_json.h"
#include "support/processes.h"
#include "tool_compatibility/stand_in_tools.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

using testing::quoted;
using testing::StandInTools;
using testing::write_file;

const contract::AgentDetectionSettings kBothOn{{true, ""}, {true, ""}};

class CompatibilityProbes : public StandInTools {
 protected:
  ~CompatibilityProbes() override { probe_limits() = ProbeLimits{}; }

  // A tool that prints the canned standard output and error and exits with the canned code.
  fs::path canned(const std::string& name, const std::string& out, const std::string& err = "",
                  int code = 0) {
    write_file(folder_ / (name + ".out"), out);
    write_file(folder_ / (name + ".err"), err);
    return versioned(name, name + " version 1.0.0",
                     "cat " + quoted(folder_ / (name + ".out")) + "\ncat " +
                         quoted(folder_ / (name + ".err")) + " >&2\nexit " + std::to_string(code) +
                         "\n");
  }
  // One canned run of a tool and the evidence its check records.
  struct CannedRun {
    std::string out, err;
    int code;
    std::string_view status;
    std::string evidence;
  };
  template <typename Probe>
  void expect_recorded(const std::string& tool, std::string_view capability, Probe probe,
                       std::span<const CannedRun> runs) {
    for (const CannedRun& run : runs) {
      canned(tool, run.out, run.err, run.code);
      auto report = probe(kBothOn);
      ASSERT_TRUE(report) << report.error();
      auto evidence = recorded(capability);
      ASSERT_TRUE(evidence);
      EXPECT_EQ(evidence->status, run.status) << run.out << run.err;
      EXPECT_EQ(evidence->evidence, run.evidence);
    }
  }
  std::optional<ToolCapabilityRecord> recorded(std::string_view capability) {
    for (ToolCapabilityRecord& row : tool_capability_records()) {
      if (row.capability == capability) return row;
    }
    return std::nullopt;
  }
  std::vector<std::string> arguments(const std::string& name) {
    std::vector<std::string> seen;
    std::string text = log(name);
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      std::string line = text.substr(at, end - at);
      if (line.starts_with("arg:") && line != "arg:--version") seen.push_back(line.substr(4));
      at = end + 1;
    }
    return seen;
  }
};

std::string account(std::string_view fields) {
  return R"({"hosts":{"github.com":[{)" + std::string(fields) + "}]}}";
}

TEST_F(CompatibilityProbes, TheGithubCliVerdicts) {
  const std::string ok = R"("host":"github.com","active":true,"login":" octo ")";
  const CannedRun cases[] = {
      {account(ok + R"(,"state":"success")"), "", 0, "supported",
       "Authenticated to github.com as  octo . No token was read or stored."},
      {account(ok + R"(,"state":"error","error":"Get: dial tcp: lookup failed")"), "", 0,
       "unverified",
       "GitHub CLI found the account but cannot reach api.github.com. Check network access."},
      {account(ok + R"(,"state":"timeout","error":"HTTP 401: Bad credentials")"), "", 0,
       "unverified",
       "GitHub rejected the active account. Sign in again with `gh auth login -h github.com`."},
      {account(ok + R"(,"state":"error","error":7)"), "", 0, "unverified",
       "GitHub CLI found the account but could not verify it. Check network access or sign-in in "
       "GitHub CLI."},
      {account(ok + R"(,"state":"pending")"), "", 0, "unsupported",
       "The GitHub CLI returned an unknown authentication state."},
      {"", "unknown flag: --active\n", 1, "unsupported",
       "The installed GitHub CLI does not support the authentication check command."},
      {"", "HTTP 502\n", 1, "unverified",
       "The GitHub CLI could not verify authentication. Check network access and sign-in with `gh "
       "auth status`."},
      {"{not json", "", 0, "unsupported",
       "The GitHub CLI returned invalid JSON for authentication status."},
      {testing::deeply_nested_json(testing::kHostileJsonDepth, true), "", 0, "unsupported",
       "The GitHub CLI returned invalid JSON for authentication status."},
      {R"({"hosts":[]})", "", 0, "unsupported",
       "The GitHub CLI response did not contain the required hosts object."},
      {R"({"hosts":{"github.com":[]}})", "", 0, "unverified",
       "No github.com account is configured in GitHub CLI. If using gh for GitHub integration, "
       "sign in with `gh auth login`."},
      {R"({"hosts":{"github.com":{}}})", "", 0, "unsupported",
       "The GitHub CLI hosts.github.com field was not an array."},
      {R"({"hosts":{"github.com":[1]}})", "", 0, "unsupported",
       "The GitHub CLI account entry was not an object."},
      {account(R"("state":"success","active":true,"login":"octo")"), "", 0, "unsupported",
       "The GitHub CLI account entry had no host."},
      {account(R"("host":"github.com","state":"success","login":"octo")"), "", 0, "unsupported",
       "The GitHub CLI account entry had no active flag."},
      {account(R"("host":"github.com","state":"success","active":true,"login":"  ")"), "", 0,
       "unsupported", "The GitHub CLI did not return an active github.com account."},
      {R"({"hosts":{"github.com":[{"host":"github.com","state":"success","active":false,"login":"a"},)"
       R"({"host":"github.com","state":"success","active":true,"login":"b"}]}})",
       "", 0, "unsupported", "The GitHub CLI did not return an active github.com account."},
  };
  expect_recorded("gh", "gh_auth_status", probe_gh_compatibility, cases);
  auto report = probe_gh_compatibility(kBothOn);
  EXPECT_EQ(report->back().capabilities[2].detail, std::end(cases)[-1].evidence)
      << "the report shows what was recorded";
  EXPECT_EQ(arguments("gh").back(), "hosts");
  std::vector<std::string> all = arguments("gh");
  std::vector<std::string> last_run(all.end() - 7, all.end());
  EXPECT_EQ(last_run, (std::vector<std::string>{"auth", "status", "--active", "--hostname",
                                                "github.com", "--json", "hosts"}));
}

TEST_F(CompatibilityProbes, ChecksThatCannotStartRecordNothing) {
  EXPECT_EQ(probe_gh_compatibility(kBothOn), std::unexpected("GitHub CLI was not found."));
  EXPECT_EQ(probe_claude_compatibility({{false, "claude"}, {true, ""}}),
            std::unexpected("Claude Code detection is disabled in Settings."));
  EXPECT_EQ(probe_codex_compatibility({{true, ""}, {false, "/usr/bin/true"}}),
            std::unexpected("Codex detection is disabled in Settings."));
  EXPECT_EQ(probe_claude_compatibility(kBothOn),
            std::unexpected("Claude Code executable was not found."));
  EXPECT_EQ(probe_codex_compatibility(kBothOn), std::unexpected("Codex executable was not found."));
  EXPECT_TRUE(tool_capability_records().empty());
}

TEST_F(CompatibilityProbes, TheClaudeCheckRunsTheSmallestSessionInAPrivateFolder) {
  const std::string init = R"({"type":"system","subtype":"init","session_id":"s1"})";
  const std::string result = R"({"type":"result","is_error":false,"result":"OK"})";
  const std::string failed = R"({"type":"result","is_error":true,"result":"no auth"})";
  const CannedRun cases[] = {
      {init + "\n" + result + "\n", "", 0, "supported",
       "A temporary Haiku session returned the expected stream-json startup and result events."},
      {R"({"type":"system","subtype":"init","sessionId":"s1"})"
       "\r\n" +
           result,
       "", 0, "supported",
       "A temporary Haiku session returned the expected stream-json startup and result events."},
      {init + "\n\n" + result + "\n", "", 0, "unsupported",
       "The stream-json check returned an incompatible response: Claude Code returned invalid "
       "stream-json output."},
      {init + "\n" + testing::deeply_nested_json(testing::kHostileJsonDepth, false) + "\n" + result,
       "", 0, "unsupported",
       "The stream-json check returned an incompatible response: Claude Code returned invalid "
       "stream-json output."},
      {init + "\n" + result + "\n" + failed + "\n", "", 0, "unverified",
       "Temporary session check failed: Claude Code returned a session error; check "
       "authentication and provider availability."},
      {"", "", 0, "unsupported",
       "The stream-json check returned an incompatible response: Claude Code did not return both "
       "a session ID and a successful result."},
      {"", "\n  \nerror: unknown option '--safe-mode'\n", 1, "unverified",
       "The installed CLI rejected a check option: error: unknown option '--safe-mode'"},
      {"only stdout\n", "", 2, "unverified", "Temporary session check failed: only stdout"},
      {"", "", 2, "unverified",
       "Temporary session check failed: Claude Code exited without a successful result."},
  };
  expect_recorded("claude", "claude_handshake", probe_claude_compatibility, cases);
  std::vector<std::string> all = arguments("claude");
  std::vector<std::string> last(all.end() - 19, all.end());
  EXPECT_EQ(last, (std::vector<std::string>{
                      "--print", "Reply with exactly OK.", "--output-format", "stream-json",
                      "--verbose", "--model", "haiku", "--effort", "low", "--safe-mode", "--tools",
                      "", "--disallowedTools", "mcp__*", "--no-session-persistence", "--max-turns",
                      "1", "--max-budget-usd", "0.05"}));
}

TEST_F(CompatibilityProbes, AgentChecksRunInAFreshPrivateFolderNeverTheSharedTemporaryOne) {
  for (const char* name : {"claude", "codex"}) {
    versioned(name, "1.0.0", "stat -c 'mode:%a' . >> \"$log\"\nexit 1\n");
  }
  ASSERT_TRUE(probe_claude_compatibility(kBothOn));
  ASSERT_TRUE(probe_codex_compatibility(kBothOn));
  for (const char* name : {"claude", "codex"}) {
    std::string text = log(name);
    std::size_t mode = text.find("mode:");
    ASSERT_NE(mode, std::string::npos) << text;
    EXPECT_EQ(text.substr(mode, 9), "mode:700\n") << name;
    std::size_t at = text.rfind("cwd:", mode);
    std::string cwd = text.substr(at + 4, text.find('\n', at) - at - 4);
    EXPECT_NE(cwd, fs::temp_directory_path().string()) << name;
    EXPECT_FALSE(fs::exists(cwd)) << "the folder is removed afterwards";
  }
}

// A Codex stand-in: logs each input line, answers the first with the canned lines, then waits.
std::string codex_body(const std::string& answer_file) {
  return "IFS= read -r request; printf 'in:%s\\n' \"$request\" >> \"$log\"\ncat " + answer_file +
         "\nwhile IFS= read -r more; do printf 'in:%s\\n' \"$more\" >> \"$log\"; done\nsleep 30\n";
}

TEST_F(CompatibilityProbes, TheCodexHandshake) {
  probe_limits().codex_answer = std::chrono::milliseconds(600);
  fs::path answer = folder_ / "codex.answer";
  versioned("codex", "codex-cli 1.0.0", codex_body(quoted(answer)));
  const struct {
    std::string lines;
    std::string_view status;
    std::string evidence;
  } cases[] = {
      {R"({"method":"note"})"
       "\n"
       R"({"id":1,"result":{}})"
       "\n",
       "supported",
       "App-server initialization succeeded. A conversation and model access have not been "
       "checked."},
      {R"({"id":"1","result":{}})"
       "\n",
       "unverified", "App-server check failed: Codex app-server check timed out."},
      {R"({"id":1,"error":{"code":-32601,"message":"no"}})"
       "\n",
       "unsupported",
       R"(App-server initialization failed: Codex app-server request failed: {"code":-32601,"message":"no"})"},
      {R"({"id":1,"error":null})"
       "\n",
       "unverified", "App-server check failed: Codex app-server request failed: null"},
      {R"({"id":1,"result":[]})"
       "\n",
       "unverified", "App-server check failed: Codex initialization returned no result object."},
  };
  for (const auto& row : cases) {
    write_file(answer, row.lines);
    auto report = probe_codex_compatibility(kBothOn);
    ASSERT_TRUE(report) << report.error();
    auto evidence = recorded("codex_handshake");
    EXPECT_EQ(evidence->status, row.status) << row.lines;
    EXPECT_EQ(evidence->evidence, row.evidence);
  }
  for (const std::string& line :
       {std::string(), testing::deeply_nested_json(testing::kHostileJsonDepth, true)}) {
    write_file(answer, line + "\n");
    ASSERT_TRUE(probe_codex_compatibility(kBothOn));
    EXPECT_TRUE(
        recorded("codex_handshake")
            ->evidence.starts_with("App-server check failed: Invalid Codex JSON response: "));
  }

  write_file(answer, R"({"id":1,"result":{}})"
                     "\n");
  fs::remove(log_of("codex"));
  ASSERT_TRUE(probe_codex_compatibility(kBothOn));
  std::string expected_request =
      std::string(
          R"(in:{"id":1,"method":"initialize","params":{"capabilities":{"experimentalApi":true},)") +
      R"("clientInfo":{"name":"vellumark","title":"Vellumark","version":")" VELLUMARK_VERSION
      R"("}}})";
  std::string text = log("codex");
  std::size_t request = text.find(expected_request + "\n");
  ASSERT_NE(request, std::string::npos) << text;
  EXPECT_NE(text.find("in:{\"method\":\"initialized\"}\n", request), std::string::npos) << text;
  EXPECT_EQ(arguments("codex"), (std::vector<std::string>{"app-server", "--stdio"}));
}

TEST_F(CompatibilityProbes, DeadlinesHoldAndNothingOutlivesAProbe) {
  probe_limits().gh = std::chrono::milliseconds(400);
  probe_limits().claude = std::chrono::milliseconds(400);
  probe_limits().codex_answer = std::chrono::milliseconds(400);
  fs::path pids = folder_ / "pids";
  // A grandchild keeps the output open after the tool exits, or the tool hangs beside it.
  const std::string leave = "sleep 30 & echo $! >> " + quoted(pids) + "\nexit 0\n";
  const std::string hang = "sleep 30 & echo $! >> " + quoted(pids) + "\nsleep 30\n";
  std::size_t threads = thread_count();
  for (const std::string& body : {leave, hang}) {
    for (const char* name : {"gh", "claude", "codex"}) versioned(name, "1.0.0", body);
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(probe_gh_compatibility(kBothOn));
    ASSERT_TRUE(probe_claude_compatibility(kBothOn));
    ASSERT_TRUE(probe_codex_compatibility(kBothOn));
    auto taken = std::chrono::steady_clock::now() - started;
    EXPECT_LT(taken, std::chrono::seconds(25)) << "the probes answered well before their tools";
  }
  std::vector<pid_t> started;
  std::string text = testing::read_file(pids);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    started.push_back(std::stoi(text.substr(at, end - at)));
    at = end + 1;
  }
  EXPECT_EQ(started.size(), 6u);
  EXPECT_TRUE(testing::processes_end(started, std::chrono::milliseconds(3000)))
      << "every grandchild was ended with its tool's process group";
  EXPECT_EQ(probe_codex_app_server("/nonexistent/codex").error().substr(0, 32),
            "Could not start Codex app-server");
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(probe_codex_app_server("/nonexistent/codex").error().size());
  EXPECT_EQ(thread_count(), threads) << "no reader thread is left behind";
}

}  // namespace
}  // namespace vellumark
