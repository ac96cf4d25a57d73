/*
 * Covers the listing of commands and skills that a local agent can offer, from the choice of
 * folders to the names shown. Folders are walked from the working folder upwards, files in them
 * are named by front matter, path or plugin manifest, and the first entry of a name wins over
 * later ones. The fixture builds a throwaway home folder with a repository inside it, and the
 * tests place small Markdown files there before they ask for the list. Tests that find several
 * entries in one folder sort the names first, since directory order is not fixed.
 */
#include "agent_sessions/local_agent_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent_sessions/front_matter.h"
#include "support/temp_dir.h"

namespace vellumark::agent_sessions {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// The order matters because earlier folders win when names clash. A home folder that is not on the
// way up comes last: from /srv/repo the walk runs to the root and then adds /u/ann. A home that is
// empty or relative counts as unset, and a trailing slash changes nothing.
TEST(LocalCommandFolders, GoFromTheWorkingFolderUpToTheHomeFolderOrTheRoot) {
  using Folders = std::vector<fs::path>;
  struct Case {
    std::string cwd;
    std::optional<std::string> home;
    Folders expected;
  };
  const std::vector<Case> cases = {
      {"/u/ann/repo", std::nullopt, Folders{"/u/ann/repo", "/u/ann", "/u", "/"}},
      {"/u/ann/repo", "/u/ann", Folders{"/u/ann/repo", "/u/ann"}},
      {"/u/ann/repo/", "/u/ann/", Folders{"/u/ann/repo", "/u/ann"}},
      {"/u/ann", "/u/ann", Folders{"/u/ann"}},
      {"/srv/repo", "/u/ann", Folders{"/srv/repo", "/srv", "/", "/u/ann"}},
      {"/", std::nullopt, Folders{"/"}},
      // Relative folders would be read against the backend's own working folder.
      {"repo", "/u/ann", Folders{"/u/ann"}},
      {"", "/u/ann", Folders{"/u/ann"}},
      {"/u/ann/repo", "", Folders{"/u/ann/repo", "/u/ann", "/u", "/"}},
      {"/u/ann/repo", "ann", Folders{"/u/ann/repo", "/u/ann", "/u", "/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cwd + " home " + c.home.value_or("(unset)"));
    // Keeps an unset home apart from an empty one, which becomes an empty path, so both cases
    // reach the function.
    std::optional<fs::path> home;
    if (c.home) home = *c.home;
    EXPECT_EQ(local_command_folders(c.cwd, home), c.expected);
  }
}

// The first line with the key decides, even when its value is empty: name: "" followed by name:
// later gives nothing. The value starts after the first colon, so "a: b" keeps its own colon. The
// opening fence must be the very first bytes, which is why a leading line feed or byte order mark
// gives nothing, while an absent closing fence is tolerated.
TEST(FrontMatter, OneKeyAColonAndAValuePerLineBetweenTwoFences) {
  struct Case {
    std::string text;
    std::string key;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"---\nname: review\n---\n", "name", "review"},
      {"---\r\nname: review\r\n---\r\n", "name", "review"},
      {"---  \nname: review\n---\n", "name", "review"},
      {"---\nname: \"review\"\n---\n", "name", "review"},
      {"---\nname: 'review'\n---\n", "name", "review"},
      {"---\nname: \"it's\"\n---\n", "name", "it's"},
      {"---\nname:\n---\n", "name", std::nullopt},
      {"---\nname:  \"\"\nname: later\n---\n", "name", std::nullopt},
      {"---\ndescription: a: b\n---\n", "description", "a: b"},
      {"---\n  name  :  spaced  \n---\n", "name", "spaced"},
      {"---\nName: upper\n---\n", "name", std::nullopt},
      {"---\nno colon here\nname: after\n---\n", "name", "after"},
      {"---\ntitle: x\n---\nname: body\n", "name", std::nullopt},
      {"---\nname: unclosed\n", "name", "unclosed"},
      {"\n---\nname: x\n---\n", "name", std::nullopt},
      {"\xEF\xBB\xBF---\nname: x\n---\n", "name", std::nullopt},
      {"name: x\n", "name", std::nullopt},
      {"", "name", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_front_matter_field(c.text, c.key), c.expected) << c.text;
  }
}

// Gives each test its own folder tree, with the repository directly below the home folder. A walk
// from the repository therefore visits two folders and stops, and temp_.path() itself lies above
// home, where nothing may be read.
class LocalAgentCommands : public ::testing::Test {
 protected:
  fs::path home() const { return temp_.path() / "home"; }
  fs::path repo() const { return home() / "repo"; }
  std::vector<LocalAgentCommand> list(std::string_view provider) const {
    return list_local_agent_commands(provider, repo(), home());
  }
  // Empty front matter writes a body without fences, which is how tests make a file that has
  // neither name nor description.
  static void markdown(const fs::path& path, const std::string& front_matter) {
    fs::create_directories(path.parent_path());
    write_file(path,
               front_matter.empty() ? "# body\n" : "---\n" + front_matter + "\n---\n# body\n");
  }
  static void manifest(const fs::path& plugin, const std::string& json) {
    fs::create_directories(plugin / ".claude-plugin");
    write_file(plugin / ".claude-plugin" / "plugin.json", json);
  }
  // The entries found in folders, without the built-ins.
  static std::vector<std::string> names(const std::vector<LocalAgentCommand>& commands) {
    std::vector<std::string> found;
    for (const LocalAgentCommand& command : commands) {
      // Built-ins carry an empty path, which is what tells them from entries found on disk.
      if (!command.path.empty()) found.push_back(command.name);
    }
    return found;
  }

  // Creates home along with the repository, as its parent. temp_ is already constructed when this
  // body runs, so its path can be used.
  LocalAgentCommands() { fs::create_directories(repo()); }
  testing::TempDir temp_;
};

TEST_F(LocalAgentCommands, TheBuiltInsComeLastForClaudeOnly) {
  EXPECT_EQ(list("codex"), std::vector<LocalAgentCommand>{});
  // Provider names compare case-sensitively, so "Claude" gets not even the built-ins.
  EXPECT_EQ(list("Claude"), std::vector<LocalAgentCommand>{});
  EXPECT_EQ(list("gemini"), std::vector<LocalAgentCommand>{});
  markdown(repo() / ".claude" / "commands" / "deploy.md", "description: Ship it");
  std::vector<LocalAgentCommand> expected = {
      {"deploy", (repo() / ".claude" / "commands" / "deploy.md").string(), "Ship it", "command"},
      {"plugin", "", "Manage Claude plugin marketplaces and installed plugins", "command"},
      {"reload-plugins", "", "Reload installed plugins, skills, and commands", "command"},
  };
  EXPECT_EQ(list("claude"), expected);
  // The repository's Claude command is nothing Codex offers.
  EXPECT_EQ(list("codex"), std::vector<LocalAgentCommand>{});
}

TEST_F(LocalAgentCommands, AFileNamedLikeABuiltInHidesIt) {
  markdown(repo() / ".claude" / "commands" / "plugin.md", "");
  std::vector<LocalAgentCommand> found = list("claude");
  // Two entries, not three: the file takes the place of the built-in "plugin", and
  // "reload-plugins" remains. The built-in's description is not lent to the file, which has none.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "plugin");
  EXPECT_EQ(found[0].description, std::nullopt);
  EXPECT_EQ(found[0].path, (repo() / ".claude" / "commands" / "plugin.md").string());
  EXPECT_EQ(found[1].name, "reload-plugins");
}

// The folders a and b differ on purpose: the clash is between the names in the front matter, and
// the repository wins because it is visited before home.
TEST_F(LocalAgentCommands, TheRepositorysSkillWinsOverTheHomeFoldersAndTheWalkStopsAtHome) {
  markdown(repo() / ".claude" / "skills" / "a" / "SKILL.md", "name: review\ndescription: repo");
  markdown(home() / ".claude" / "skills" / "b" / "SKILL.md", "name: review\ndescription: home");
  markdown(home() / ".claude" / "skills" / "c" / "SKILL.md", "name: home-only");
  // Above the home folder: never read.
  markdown(temp_.path() / ".claude" / "skills" / "d" / "SKILL.md", "name: above-home");
  std::vector<LocalAgentCommand> found = list("claude");
  EXPECT_EQ(names(found), (std::vector<std::string>{"review", "home-only"}));
  EXPECT_EQ(found[0].path, (repo() / ".claude" / "skills" / "a" / "SKILL.md").string());
  EXPECT_EQ(found[0].description, "repo");
  EXPECT_EQ(found[0].kind, "skill");
}

// Folder names below the skills folder are joined by colons, so tools/lint becomes "tools:lint".
// An empty name falls back to the folder in the same way. A SKILL.md directly in the skills folder
// has no folder to be named by and is left out, and so is a file spelled skill.md.
TEST_F(LocalAgentCommands, ASkillWithoutANameIsNamedByItsFolders) {
  const fs::path skills = repo() / ".agents" / "skills";
  markdown(skills / "tools" / "lint" / "SKILL.md", "description: Lint");
  markdown(skills / "empty-name" / "SKILL.md", "name:");
  markdown(skills / "SKILL.md", "description: directly in the folder");
  markdown(skills / "lower" / "skill.md", "name: wrong-case");
  std::vector<LocalAgentCommand> found = list("codex");
  std::vector<std::string> got = names(found);
  std::ranges::sort(got);
  EXPECT_EQ(got, (std::vector<std::string>{"empty-name", "tools:lint"}));
}

// .agents comes before .codex within one folder of the walk, so the description "agents" is the
// one that stays for the shared name.
TEST_F(LocalAgentCommands, CodexReadsBothOfItsSkillFoldersInOrder) {
  markdown(repo() / ".agents" / "skills" / "x" / "SKILL.md", "name: shared\ndescription: agents");
  markdown(repo() / ".codex" / "skills" / "y" / "SKILL.md", "name: shared\ndescription: codex");
  markdown(repo() / ".codex" / "skills" / "z" / "SKILL.md", "name: codex-only");
  std::vector<LocalAgentCommand> found = list("codex");
  ASSERT_EQ(names(found), (std::vector<std::string>{"shared", "codex-only"}));
  EXPECT_EQ(found[0].description, "agents");
}

// frontend/build.md becomes "frontend:build", although its front matter says "other". The
// extension must be .md in lower case, and a file called just .md gives no command.
TEST_F(LocalAgentCommands, ACommandIsNamedByItsPathAndItsFrontMattersNameIsIgnored) {
  const fs::path commands = repo() / ".claude" / "commands";
  markdown(commands / "frontend" / "build.md", "name: other\ndescription: Build");
  markdown(commands / "UPPER.MD", "");
  markdown(commands / ".md", "");
  markdown(commands / "notes.txt", "");
  std::vector<LocalAgentCommand> found = list("claude");
  EXPECT_EQ(names(found), (std::vector<std::string>{"frontend:build"}));
  EXPECT_EQ(found[0].description, "Build");
}

TEST_F(LocalAgentCommands, FilesAreReadDownToDepthEightAndNoDeeper) {
  fs::path folder = repo() / ".claude" / "commands";
  // Puts one command into each of nine nested folders. Those in d1 to d8 are listed, and the one
  // in d9 is one level too deep.
  for (int depth = 1; depth <= 9; ++depth) {
    folder /= "d" + std::to_string(depth);
    markdown(folder / "at.md", "");
  }
  std::vector<std::string> found = names(list("claude"));
  std::ranges::sort(found);
  EXPECT_EQ(found.size(), 8u);
  // Sorting puts the deepest name last, because at each level "at" sorts before "d" plus a digit.
  EXPECT_EQ(found.back(), "d1:d2:d3:d4:d5:d6:d7:d8:at");
}

// The targets lie outside home, so a link is the one way to reach them. A linked skill folder, a
// linked SKILL.md and a linked command file are each tried.
TEST_F(LocalAgentCommands, LinksAreNeverFollowed) {
  const fs::path elsewhere = temp_.path() / "elsewhere";
  markdown(elsewhere / "linked-skill" / "SKILL.md", "name: through-folder-link");
  markdown(elsewhere / "file.md", "name: through-file-link");
  const fs::path skills = repo() / ".claude" / "skills";
  fs::create_directories(skills / "file");
  fs::create_directory_symlink(elsewhere / "linked-skill", skills / "folder");
  fs::create_symlink(elsewhere / "file.md", skills / "file" / "SKILL.md");
  fs::create_directories(repo() / ".claude" / "commands");
  fs::create_symlink(elsewhere / "file.md", repo() / ".claude" / "commands" / "linked.md");
  EXPECT_EQ(names(list("claude")), std::vector<std::string>{});
}

TEST_F(LocalAgentCommands, ANonTextOrUnreadableFileIsLeftOut) {
  const fs::path commands = repo() / ".claude" / "commands";
  fs::create_directories(commands);
  // Only the front matter is read, so it is what must be text.
  write_file(commands / "binary.md", "---\ndescription: \xff\xfe\n---\n");
  // The first line is no fence, yet the file is still left out because that line is not UTF-8.
  write_file(commands / "binary-line.md", "\xff\n");
  // Bad bytes after the closing fence do no harm, so this file is listed.
  write_file(commands / "binary-body.md", "---\ndescription: text\n---\n\xff\xfe");
  // A plain blocking open of a pipe for reading waits for a writer. None ever comes here, so a
  // listing that opened it that way would hang the test.
  ASSERT_EQ(::mkfifo((commands / "pipe.md").c_str(), 0600), 0);
  markdown(commands / "good.md", "");
  std::vector<std::string> found = names(list("claude"));
  std::ranges::sort(found);
  EXPECT_EQ(found, (std::vector<std::string>{"binary-body", "good"}));
}

TEST_F(LocalAgentCommands, OnlyTheStartOfALargeFileIsRead) {
  const fs::path skill = repo() / ".claude" / "skills" / "big" / "SKILL.md";
  fs::create_directories(skill.parent_path());
  // Front matter, then text that is not UTF-8 far beyond it, in a 100 MB (sparse) file.
  std::string start = "---\nname: big\ndescription: Large\n---\n" + std::string(70UL * 1024, 'a');
  write_file(skill, start + "\n\xff\n");
  // Grows the file with zero bytes that need no disk space, so the test stays cheap while the size
  // is real.
  ASSERT_EQ(::truncate(skill.c_str(), 100L * 1024 * 1024), 0);
  std::vector<LocalAgentCommand> found = list("claude");
  ASSERT_EQ(names(found), std::vector<std::string>{"big"});
  EXPECT_EQ(found[0].description, "Large");
}

// Plugins live under cache/market/plugin/version, and their entries get the manifest's name as a
// prefix. A skill adds its own name or else its folder, giving "tools:linter" and "tools:fmt"; a
// command adds its path below the commands folder. Without a usable manifest name the skill is
// "tidy", its folder, even though its front matter says "renamed".
TEST_F(LocalAgentCommands, PluginSkillsAndCommandsAreNamedByTheirPlugin) {
  const fs::path cache = home() / ".claude" / "plugins" / "cache";
  const fs::path tools = cache / "market" / "tools" / "1.0.0";
  manifest(tools, R"({"name":" tools "})");
  markdown(tools / "commands" / "git" / "sync.md", "description: Sync");
  markdown(tools / "skills" / "lint" / "SKILL.md", "name: linter");
  markdown(tools / "skills" / "fmt" / "SKILL.md", "");
  // A plugin without a readable manifest: its skill goes by its folder, its command not at all.
  const fs::path bare = cache / "market" / "bare" / "2.0.0";
  markdown(bare / "skills" / "tidy" / "SKILL.md", "name: renamed");
  markdown(bare / "commands" / "run.md", "");
  // A manifest whose name is no string names no command either.
  const fs::path numbered = cache / "market" / "numbered" / "1.0.0";
  manifest(numbered, R"({"name":7})");
  markdown(numbered / "commands" / "go.md", "");
  // A command outside any "commands" folder is no command.
  markdown(tools / "docs" / "readme.md", "");

  // The home folder serves as the working folder too, so the plugin cache is found without a
  // repository.
  std::vector<LocalAgentCommand> found = list_local_agent_commands("claude", home(), home());
  std::vector<std::string> skills;
  std::vector<std::string> commands;
  for (const LocalAgentCommand& command : found) {
    if (command.path.empty()) continue;
    (command.kind == "skill" ? skills : commands).push_back(command.name);
  }
  std::ranges::sort(skills);
  EXPECT_EQ(skills, (std::vector<std::string>{"tidy", "tools:fmt", "tools:linter"}));
  // The command's name keeps the manifest's name as it is; the skill's is trimmed.
  EXPECT_EQ(commands, (std::vector<std::string>{" tools :git:sync"}));
}

TEST_F(LocalAgentCommands, APluginCommandIsNamedByAnUntrimmedManifestName) {
  const fs::path tools = home() / ".claude" / "plugins" / "cache" / "market" / "tools" / "1.0.0";
  manifest(tools, R"({"name":"tools"})");
  markdown(tools / "commands" / "git" / "sync.md", "description: Sync");
  std::vector<LocalAgentCommand> found = list("claude");
  // One plugin command and the two built-ins, which follow it.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0],
            (LocalAgentCommand{"tools:git:sync", (tools / "commands" / "git" / "sync.md").string(),
                               "Sync", "command"}));
}

}  // namespace
}  // namespace vellumark::agent_sessions
