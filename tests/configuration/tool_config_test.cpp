/*
 * Checks how the tool settings are parsed, saved, loaded and updated as onboarding.json in a data
 * folder. Parsing is tested on bytes alone; the other tests work on real files in temporary
 * folders and look at what is left there afterwards, temporary and set-aside files included. A bad
 * file must lead to default settings and be moved out of the way, so that a later save succeeds.
 * The last test has several processes update one file at once and expects no change to be lost.
 */
#include <gtest/gtest.h>

#include <functional>

#include "configuration/tool_config.h"
#include "support/child_processes.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(ToolConfigParse, AcceptsAndRefusesByTheFileRules) {
  struct Case {
    const char* title;
    std::string bytes;
    std::optional<ToolConfig> expected;  // nullopt: invalid, defaults are used
  };
  ToolConfig forced;
  forced.force_git_cli_reads = true;
  ToolConfig paths;
  paths.git_path = "/opt/git/bin/git";
  paths.github_ssh_key = "/home/u/.ssh/id";
  // The array form is positional: gitPath, forceGitCliReads, ghPath, githubSshKey, and all four
  // must be there. In the object form unknown keys are ignored and missing ones keep their
  // defaults, but a repeated key, a wrong type or anything except blanks after the value makes the
  // whole file invalid.
  const Case cases[] = {
      {"only the switch", R"({"forceGitCliReads": true})", forced},
      {"extra key ignored", R"({"forceGitCliReads": true, "theme": {"a": [1]}})", forced},
      {"array of four", R"(["/opt/git/bin/git", false, null, "/home/u/.ssh/id"])", paths},
      {"blanks around", " \n\t{}\r\n ", ToolConfig{}},
      {"empty object", "{}", ToolConfig{}},
      {"key twice", R"({"gitPath": "/a", "gitPath": "/b"})", std::nullopt},
      {"second object", R"({} {})", std::nullopt},
      {"trailing text", R"({"ghPath": null} x)", std::nullopt},
      {"switch as string", R"({"forceGitCliReads": "true"})", std::nullopt},
      {"path as number", R"({"ghPath": 5})", std::nullopt},
      {"array of three", R"([null, false, null])", std::nullopt},
      {"not an object", R"("gitPath")", std::nullopt},
      {"not json", "gitPath=/usr/bin/git", std::nullopt},
      {"empty file", "", std::nullopt},
  };
  for (const Case& c : cases) {
    auto parsed = parse_tool_config(c.bytes);
    // An expected value demands both success and equality, so a refusal cannot pass for a file
    // that happens to hold the defaults, such as "{}".
    if (c.expected) {
      ASSERT_TRUE(parsed.has_value()) << c.title << ": " << parsed.error();
      EXPECT_EQ(*parsed, *c.expected) << c.title;
    } else {
      EXPECT_FALSE(parsed.has_value()) << c.title;
    }
  }
}

TEST(ToolConfigSave, WritesThePrettyFormThroughTheTempFile) {
  TempDir dir;
  ToolConfig config;
  config.git_path = "/usr/bin/git";
  ASSERT_TRUE(save_tool_config(dir / "onboarding.json", config));
  // The exact bytes matter: two-space indent, this key order, unset paths written as null, and no
  // newline at the end.
  EXPECT_EQ(read_file(dir / "onboarding.json"),
            "{\n  \"gitPath\": \"/usr/bin/git\",\n  \"forceGitCliReads\": false,\n"
            "  \"ghPath\": null,\n  \"githubSshKey\": null\n}");
  EXPECT_FALSE(std::filesystem::exists(dir / "onboarding.tmp"));
  // The check above covers one exact name; this loop also catches a leftover whose name continues
  // after "onboarding.tmp".
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("onboarding.tmp")) << entry.path();
  }
  // What is saved reads back as the same settings.
  EXPECT_EQ(parse_tool_config(read_file(dir / "onboarding.json")), config);
}

TEST(ToolConfigSave, APathThatIsNotUtf8CannotBeWritten) {
  TempDir dir;
  ToolConfig config;
  // The byte 0xff cannot occur in UTF-8, and JSON text has no way to carry it. The hex escape ends
  // at the slash, which is not a hex digit.
  config.gh_path = "/opt/\xff/gh";
  auto saved = save_tool_config(dir / "onboarding.json", config);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "path contains invalid UTF-8 characters");
  // The refusal must come before anything is put at the final name.
  EXPECT_FALSE(std::filesystem::exists(dir / "onboarding.json"));
}

TEST(ToolConfigSave, AnUnwritableFolderGivesTheSystemsText) {
  TempDir dir;
  // A plain file standing where a folder is needed makes the save fail for every user, whereas
  // permission bits would not stop a test running as root.
  write_file(dir / "data", "a file where the data folder should be");
  auto saved = save_tool_config(dir / "data" / "onboarding.json", ToolConfig{});
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("(os error"), std::string::npos) << saved.error();
}

TEST(ToolConfigLoad, FirstRunAndCorruptFiles) {
  {
    TempDir dir;
    auto loaded = read_tool_config(dir.path());
    EXPECT_TRUE(loaded.store.first_run_eligible);
    EXPECT_EQ(loaded.store.config, ToolConfig{});
    EXPECT_EQ(loaded.store.config_path, dir / "onboarding.json");
  }
  {
    TempDir dir;
    // Another file of the program in the folder is enough to rule out a first run, even though
    // there is no onboarding.json.
    write_file(dir / "repositories.json", "{}");
    EXPECT_FALSE(read_tool_config(dir.path()).store.first_run_eligible);
  }
  {
    // An unreadable file is set aside with what it held, and the defaults are used.
    TempDir dir;
    // The JSON breaks off after the colon. Loading must move the file, keeping its bytes under the
    // .corrupt name and freeing the original name for the next save.
    write_file(dir / "onboarding.json", "{\"gitPath\": ");
    auto loaded = read_tool_config(dir.path());
    EXPECT_FALSE(loaded.store.first_run_eligible);
    EXPECT_EQ(loaded.store.config, ToolConfig{});
    ASSERT_TRUE(loaded.note.has_value());
    EXPECT_EQ(read_file(dir / "onboarding.json.corrupt"), "{\"gitPath\": ");
    EXPECT_FALSE(std::filesystem::exists(dir / "onboarding.json"));
  }
}

TEST(ToolConfigLoad, BlockedPathsAreSetAsideAndTheNextSaveWorks) {
  struct Case {
    const char* title;
    std::function<void(const std::filesystem::path& data)> block;
    std::string moved_to;  // "" for nothing set aside; "*" ends a prefix
  };
  const Case cases[] = {
      {"a folder as onboarding.json",
       [](const std::filesystem::path& data) {
         std::filesystem::create_directories(data / "onboarding.json" / "inside");
       },
       "onboarding.json.corrupt"},
      {"a damaged file beside an earlier set-aside",
       [](const std::filesystem::path& data) {
         // The plain .corrupt name is already taken, so the damaged file has to get a longer name
         // that starts with "onboarding.json.corrupt-".
         write_file(data / "onboarding.json.corrupt", "earlier");
         write_file(data / "onboarding.json", "{");
       },
       "onboarding.json.corrupt-*"},
      {"a folder at the temp name",
       [](const std::filesystem::path& data) {
         // The folder has content, so it can be neither unlinked nor replaced by renaming a file
         // over it. Loading has nothing to report here, yet the save further down must still get
         // through.
         std::filesystem::create_directories(data / "onboarding.tmp" / "inside");
       },
       ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.block(dir.path());
    auto loaded = read_tool_config(dir.path());
    EXPECT_EQ(loaded.store.config, ToolConfig{}) << c.title;
    if (c.moved_to.empty()) {
      EXPECT_FALSE(loaded.note) << c.title;
    } else {
      ASSERT_TRUE(loaded.note) << c.title;
      std::string moved = loaded.note->moved_to.filename().string();
      // For a pattern ending in "*" the star is cut off and the rest is compared as a prefix,
      // since the end of the name is not fixed; otherwise the names must be equal.
      EXPECT_TRUE(c.moved_to.ends_with("*")
                      ? moved.starts_with(c.moved_to.substr(0, c.moved_to.size() - 1))
                      : moved == c.moved_to)
          << c.title << ": " << moved;
    }
    ToolConfig config;
    config.force_git_cli_reads = true;
    // Saves through the path that loading returned, which shows that the blocked name is usable
    // again. The switch is set to true so that the file read back differs from the defaults.
    auto saved = save_tool_config(loaded.store.config_path, config);
    ASSERT_TRUE(saved) << c.title << ": " << saved.error();
    EXPECT_EQ(parse_tool_config(read_file(dir / "onboarding.json")), config) << c.title;
  }
}

// Each process changes a setting of its own, again and again: every change is made to what the
// file holds then, so the file ends with the last value of each.
TEST(ToolConfigUpdate, ProcessesChangingDifferentSettingsKeepEachOthersChanges) {
  TempDir dir;
  constexpr int kSteps = 20;
  auto statuses = testing::run_in_child_processes(4, [&](int index) {
    // Every child loads first, because update_tool_config is given no folder and has to work on
    // the settings file chosen by the load.
    load_tool_config(dir.path());
    for (int step = 0; step < kSteps; ++step) {
      std::string value = std::to_string(step);
      auto changed = update_tool_config([&](ToolConfig& config) {
        switch (index) {
          case 0:
            config.git_path = "/git/" + value;
            break;
          case 1:
            config.gh_path = "/gh/" + value;
            break;
          case 2:
            config.github_ssh_key = "/key/" + value;
            break;
          default:
            // The last step is 19, and 19 % 2 == 1, so the switch ends as true. With an odd kSteps
            // it would end as false, which is the default, and a lost update would go unnoticed.
            config.force_git_cli_reads = step % 2 == 1;
        }
      });
      // A failed update ends the child with status 1, which the parent sees in the list of
      // statuses.
      if (!changed) return 1;
    }
    return 0;
  });
  EXPECT_EQ(statuses, std::vector<int>(4, 0));
  ToolConfig expected;
  expected.git_path = "/git/19";
  expected.gh_path = "/gh/19";
  expected.github_ssh_key = "/key/19";
  expected.force_git_cli_reads = true;
  // A process that wrote back a stale copy would restore an older value of another's setting, for
  // example "/git/12" in place of "/git/19", and this comparison would fail.
  EXPECT_EQ(read_file(dir / "onboarding.json"), serialize_tool_config(expected).value());
  // The lock file stays behind after the updates, but no temporary file from any process may
  // remain.
  EXPECT_EQ(testing::names_in(dir.path()),
            (std::set<std::string>{"onboarding.json", "onboarding.json.lock"}));
}

}  // namespace
}  // namespace vellumark
