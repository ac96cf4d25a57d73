#include <gtest/gtest.h>

#include "configuration/tool_config.h"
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
  EXPECT_EQ(read_file(dir / "onboarding.json"),
            "{\n  \"gitPath\": \"/usr/bin/git\",\n  \"forceGitCliReads\": false,\n"
            "  \"ghPath\": null,\n  \"githubSshKey\": null\n}");
  EXPECT_FALSE(std::filesystem::exists(dir / "onboarding.tmp"));
  // What is saved reads back as the same settings.
  EXPECT_EQ(parse_tool_config(read_file(dir / "onboarding.json")), config);
}

TEST(ToolConfigSave, APathThatIsNotUtf8CannotBeWritten) {
  TempDir dir;
  ToolConfig config;
  config.gh_path = "/opt/\xff/gh";
  auto saved = save_tool_config(dir / "onboarding.json", config);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "path contains invalid UTF-8 characters");
  EXPECT_FALSE(std::filesystem::exists(dir / "onboarding.json"));
}

TEST(ToolConfigSave, AnUnwritableFolderGivesTheSystemsText) {
  TempDir dir;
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
    write_file(dir / "repositories.json", "{}");
    EXPECT_FALSE(read_tool_config(dir.path()).store.first_run_eligible);
  }
  {
    // An unreadable file is set aside with what it held, and the defaults are used.
    TempDir dir;
    write_file(dir / "onboarding.json", "{\"gitPath\": ");
    auto loaded = read_tool_config(dir.path());
    EXPECT_FALSE(loaded.store.first_run_eligible);
    EXPECT_EQ(loaded.store.config, ToolConfig{});
    ASSERT_TRUE(loaded.note.has_value());
    EXPECT_EQ(read_file(dir / "onboarding.json.corrupt"), "{\"gitPath\": ");
    EXPECT_FALSE(std::filesystem::exists(dir / "onboarding.json"));
  }
}

}  // namespace
}  // namespace vellumark
