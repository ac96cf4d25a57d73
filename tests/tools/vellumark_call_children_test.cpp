// vellumark-call ended during a fetch from a server that accepts and never answers: git and
// git-remote-http are left running today unless the tool ends them (on a signal) or its guard
// does (when the tool is killed outright).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "support/processes.h"
#include "support/run_program.h"
#include "support/silent_server.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

using namespace std::chrono_literals;

TEST(VellumarkCallChildren, AFetchFromASilentServerEndsWithTheToolSignalledOrKilled) {
  for (int number : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(::strsignal(number));
    testing::TempDir home;
    testing::TempDir data;
    testing::SilentServer server;
    testing::ProgramOptions options;
    options.environment["HOME"] = home.path().string();
    options.environment["XDG_CONFIG_HOME"] = (home / ".config").string();
    std::string repository = (home / "repository").string();
    ASSERT_EQ(
        testing::run_program({"/usr/bin/git", "init", "--quiet", repository}, options).exit_status,
        0);
    ASSERT_EQ(testing::run_program({"/usr/bin/git", "-C", repository, "remote", "add", "origin",
                                    server.http_url("repository.git")},
                                   options)
                  .exit_status,
              0);

    testing::StartedProgram tool(
        {testing::built_program("tools/vellumark-call"), "--data-dir", data.path().string(),
         "fetch_all_remotes", R"({"path": ")" + repository + R"("})"},
        options);
    // Everything the tool starts inherits its HOME, whoever adopts it later.
    std::string marker = "HOME=" + home.path().string();
    auto transport_waits = [&] {
      for (const auto& process : testing::processes_with_environment(marker)) {
        if (process.name == "git-remote-http" && server.accepted() > 0) return true;
      }
      return false;
    };
    auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!transport_waits() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(transport_waits()) << "the fetch never reached the server";

    ::kill(tool.pid(), number);
    int status = tool.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << status;
    if (number != SIGKILL) {
      // Ended before the tool itself, not later by its guard.
      auto left = testing::survivors_with_environment(marker, {"git", "git-remote-http"}, 0ms);
      EXPECT_TRUE(left.empty()) << "alive when the tool had ended: " << testing::describe(left);
    }
    // The guard outlives the tool only while it ends what the tool left.
    auto survivors = testing::survivors_with_environment(marker, {}, 15s);
    EXPECT_TRUE(survivors.empty()) << testing::describe(survivors);
  }
}

}  // namespace
}  // namespace vellumark
