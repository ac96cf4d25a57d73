// The developer tool and a running window on one data folder: two hundred repositories opened
// at once by as many processes, while the window opens its own, are all remembered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/vellumark_call_support.h"
#include "page_script.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> init_repositories(const fs::path& place, const std::string& prefix,
                                           int count, const fs::path& home) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    fs::path repo = place / (prefix + std::to_string(i));
    testing::ProgramOptions options;
    options.environment = {{"HOME", home.string()},
                           {"XDG_CONFIG_HOME", (home / ".config").string()}};
    auto made = testing::run_program({"/usr/bin/git", "init", "-q", repo.string()}, options);
    EXPECT_EQ(made.exit_status, 0) << made.err;
    paths.push_back(repo.string());
  }
  return paths;
}

TEST(SharedDataFolderBesideAWindow, TwoHundredOpensAtOnceAreAllRemembered) {
  WindowSession session("shared-data-folder");
  fs::path data = session.home() / ".local" / "share" / "com.vellumark.desktop";
  // The window's own bootstrap is done: its start screen shows.
  auto started = session.in_page(page_script_helpers() + R"JS(
    await wait(() => byText("[role='dialog'] button", "From file system") || el(".tab-strip-open"),
               20000);
  )JS");
  ASSERT_TRUE(started.has_value()) << started.error();

  testing::TempDir place;
  testing::TempDir tool_home;
  constexpr int kCalls = 200;
  std::vector<std::string> called =
      init_repositories(place.path(), "call", kCalls, tool_home.path());
  std::vector<std::string> windowed =
      init_repositories(place.path(), "window", 5, tool_home.path());

  std::vector<testing::ProgramResult> results(kCalls);
  std::vector<std::thread> calls;
  calls.reserve(kCalls);
  for (int i = 0; i < kCalls; ++i) {
    calls.emplace_back([&, i] {
      results[i] = testing::run_vellumark_call(data, tool_home.path(), "open_repository",
                                               nlohmann::json({{"path", called[i]}}).dump());
    });
  }
  // Meanwhile the window opens repositories of its own. Each open reads the twelve recent
  // repositories again, so while the two hundred others run (some fourteen thousand git runs on
  // a few cores) the window's five can take minutes; what is asked here is that none is lost.
  std::string window_opens;
  for (const std::string& path : windowed) {
    window_opens +=
        "await ipc.invoke('open_repository', { path: " + nlohmann::json(path).dump() + " });";
  }
  auto opened_in_window = session.in_page(window_opens, 300s);
  for (std::thread& call : calls) call.join();
  ASSERT_TRUE(opened_in_window.has_value()) << opened_in_window.error();
  for (int i = 0; i < kCalls; ++i) {
    EXPECT_EQ(results[i].exit_status, 0) << called[i] << ": " << results[i].out << results[i].err;
  }

  std::ifstream file(data / "repositories.json");
  nlohmann::json settings = nlohmann::json::parse(file);
  std::set<std::string> every(called.begin(), called.end());
  every.insert(windowed.begin(), windowed.end());
  auto open_paths = settings["openPaths"].get<std::vector<std::string>>();
  EXPECT_EQ(std::set<std::string>(open_paths.begin(), open_paths.end()), every);
  EXPECT_EQ(open_paths.size(), every.size()) << "each tab once";
  // The recent list: the twelve opened last, newest first, the active one at its front.
  auto recent = settings["recentPaths"].get<std::vector<std::string>>();
  ASSERT_EQ(recent.size(), 12u);
  EXPECT_EQ(recent, std::vector<std::string>(open_paths.rbegin(), open_paths.rbegin() + 12));
  EXPECT_EQ(settings["activeRepository"], recent.front());
  EXPECT_EQ(settings["lastRepository"], recent.front());
  for (const auto& entry : fs::directory_iterator(data)) {
    std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_EQ(name.find(".corrupt"), std::string::npos) << name;
  }

  // The window goes on: what it answers now holds what the others opened.
  auto after = session.in_page("const state = await ipc.invoke('open_repository', { path: " +
                               nlohmann::json(called.front()).dump() +
                               " });"
                               "return state.recentRepositories.map((entry) => entry.path);");
  ASSERT_TRUE(after.has_value()) << after.error();
  std::vector<std::string> shown = after->get<std::vector<std::string>>();
  ASSERT_EQ(shown.size(), 12u);
  EXPECT_EQ(shown.front(), called.front());
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.end()),
            std::vector<std::string>(recent.begin(), recent.begin() + 11));
}

}  // namespace
}  // namespace vellumark::e2e
