#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "git_command/operation_log.h"
#include "remote_actions/remote_definitions.h"
#include "remote_actions/remote_names.h"
#include "remote_actions/remote_tag_cache.h"
#include "remote_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::git_ok;
using testing::TempDir;
using Strings = std::vector<std::string>;

class RemoteDefinitions : public testing::IsolatedGitLogTest {
 protected:
  void SetUp() override {
    IsolatedGitLogTest::SetUp();
    if (HasFatalFailure()) return;
    git_ok(repo(), {"init", "-q"});
    git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "one"});
    git_ok(repo(), {"remote", "add", "origin", "https://example.invalid/origin.git"});
  }
  fs::path repo() const { return work_.path(); }
  std::string config(const std::string& key) {
    testing::ProgramResult run = git_in(repo(), {"config", "--get-all", key});
    return run.out;
  }
  Strings logged_commands() {
    Strings commands;
    for (const GitOperationLogEntry& entry : read_git_operation_log(fs::canonical(repo()))) {
      commands.push_back(entry.command);
    }
    return commands;
  }
};

TEST_F(RemoteDefinitions, RemoteNamesAreTrimmedAndHostileOnesRefused) {
  struct Row {
    std::string name;
    std::optional<std::string> accepted;
    std::string refusal;
  };
  const std::vector<Row> rows = {
      {" upstream\t", "upstream", ""},
      {"team/fork", "team/fork", ""},
      {"", std::nullopt, "Git failed: remote name is required"},
      {" \t ", std::nullopt, "Git failed: remote name is required"},
      {"--mirror=push", std::nullopt, "Git failed: invalid remote name `--mirror=push`"},
      {" -x ", std::nullopt, "Git failed: invalid remote name `-x`"},
      {"two words", std::nullopt, "Git failed: invalid remote name `two words`"},
      {"no\xc2\xa0"
       "break",
       std::nullopt,
       "Git failed: invalid remote name `no\xc2\xa0"
       "break`"},
      {"a..b", std::nullopt, "Git failed: invalid remote name `a..b`"},
      {"end.lock", std::nullopt, "Git failed: invalid remote name `end.lock`"},
  };
  for (const Row& row : rows) {
    auto checked = check_remote_name(repo(), row.name);
    if (row.accepted) {
      ASSERT_TRUE(checked) << row.name << ": " << checked.error().text();
      EXPECT_EQ(*checked, *row.accepted);
    } else {
      ASSERT_FALSE(checked) << row.name;
      EXPECT_EQ(checked.error().text(), row.refusal);
    }
  }
  EXPECT_EQ(require_text_field(" \n", "fetch URL").error().text(),
            "Git failed: fetch URL is required");
  EXPECT_EQ(*require_text_field(" u ", "fetch URL"), "u");
  EXPECT_EQ(*require_optional_url(std::nullopt, "push URL"), std::nullopt);
  EXPECT_EQ(require_url("-oProxyCommand=x", "fetch URL").error().text(),
            "Git failed: fetch URL must not begin with \"-\"");
  EXPECT_EQ(require_optional_url(" --upload-pack=touch", "push URL").error().text(),
            "Git failed: push URL must not begin with \"-\"");
  EXPECT_EQ(require_optional_url(" ", "push URL").error().text(),
            "Git failed: push URL is required");
}

TEST(ExactUrlPattern, EscapesEveryPatternCharacter) {
  EXPECT_EQ(exact_url_pattern("https://h/a.git"), "^https://h/a\\.git$");
  EXPECT_EQ(exact_url_pattern("a[b]+(c)|d?*^$\\{1}"),
            "^a\\[b\\]\\+\\(c\\)\\|d\\?\\*\\^\\$\\\\\\{1\\}$");
}

TEST_F(RemoteDefinitions, AddingKeepsOnlyAPushUrlThatDiffers) {
  struct Row {
    std::string name;
    std::optional<std::string> push_url;
    std::string expected_push_urls;
  };
  const std::vector<Row> rows = {
      {"plain", std::nullopt, ""},
      {"same", " https://example.invalid/x.git ", ""},
      {"split", "https://example.invalid/push.git", "https://example.invalid/push.git\n"},
  };
  for (const Row& row : rows) {
    auto added = add_remote_work(repo(), " " + row.name + " ", "  https://example.invalid/x.git ",
                                 row.push_url);
    ASSERT_TRUE(added) << added.error().text();
    EXPECT_EQ(config("remote." + row.name + ".url"), "https://example.invalid/x.git\n");
    EXPECT_EQ(config("remote." + row.name + ".pushurl"), row.expected_push_urls) << row.name;
    bool listed = false;
    for (const RepositoryRemote& remote : added->repository.remotes) {
      listed = listed || remote.name == row.name;
    }
    EXPECT_TRUE(listed) << "the snapshot is read after the change";
  }
  Strings commands = logged_commands();
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[0], "git remote add -- plain https://example.invalid/x.git");
  EXPECT_EQ(commands[3], "git remote set-url --push -- split https://example.invalid/push.git");
  for (const GitOperationLogEntry& entry : read_git_operation_log(fs::canonical(repo()))) {
    EXPECT_FALSE(entry.automatic);
  }
}

TEST_F(RemoteDefinitions, RefusalsComeBeforeAnyChange) {
  TempDir bare;
  git_ok(bare.path(), {"init", "-q", "--bare"});
  struct Row {
    std::string what;
    Result<RemoteActionResult> result;
    std::string message;
  };
  std::vector<Row> rows;
  rows.push_back({"existing", add_remote_work(repo(), "origin", "u", std::nullopt),
                  "Git failed: remote `origin` already exists"});
  rows.push_back({"URL first", add_remote_work(repo(), "origin", " ", std::nullopt),
                  "Git failed: fetch URL is required"});
  rows.push_back(
      {"blank push", add_remote_work(repo(), "new", "u", ""), "Git failed: push URL is required"});
  rows.push_back({"bare add", add_remote_work(bare.path(), "new", "u", std::nullopt),
                  "Git failed: bare repositories do not support remote management"});
  rows.push_back({"bare update", update_remote_work(bare.path(), "a", "a", "u", std::nullopt),
                  "Git failed: bare repositories do not support remote management"});
  rows.push_back({"bare remove", remove_remote_work(bare.path(), "a"),
                  "Git failed: bare repositories do not support remote management"});
  rows.push_back({"unknown update", update_remote_work(repo(), "gone", "gone", "u", std::nullopt),
                  "Git failed: remote `gone` is not configured"});
  rows.push_back({"unknown remove", remove_remote_work(repo(), " gone "),
                  "Git failed: remote `gone` is not configured"});
  rows.push_back({"hostile new name", update_remote_work(repo(), "origin", "-f", "u", std::nullopt),
                  "Git failed: invalid remote name `-f`"});
  rows.push_back({"hostile URL",
                  add_remote_work(repo(), "new", "--upload-pack=touch", std::nullopt),
                  "Git failed: fetch URL must not begin with \"-\""});
  rows.push_back({"hostile push URL", update_remote_work(repo(), "origin", "origin", "u", "-oX"),
                  "Git failed: push URL must not begin with \"-\""});
  ASSERT_TRUE(add_remote_work(repo(), "other", "u2", std::nullopt));
  std::size_t logged = logged_commands().size();
  rows.push_back({"rename onto another",
                  update_remote_work(repo(), "origin", "other", "u", std::nullopt),
                  "Git failed: remote `other` already exists"});
  for (const Row& row : rows) {
    ASSERT_FALSE(row.result) << row.what;
    EXPECT_EQ(row.result.error().text(), row.message) << row.what;
  }
  EXPECT_EQ(logged_commands().size(), logged);
  EXPECT_EQ(config("remote.origin.url"), "https://example.invalid/origin.git\n");
}

TEST_F(RemoteDefinitions, UpdatingRenamesSetsTheUrlAndClearsEveryPushUrl) {
  // Push URLs left by other tools, with characters git would read as a pattern.
  for (const char* url : {"https://example.invalid/a[1].git", "https://example.invalid/a+b",
                          "https://example.invalid/a.b"}) {
    git_ok(repo(), {"config", "--add", "remote.origin.pushurl", url});
  }
  git_ok(repo(), {"config", "--add", "remote.origin.pushurl", "https://example.invalid/aXb"});
  auto updated =
      update_remote_work(repo(), "origin", " renamed ", "https://example.invalid/r", std::nullopt);
  ASSERT_TRUE(updated) << updated.error().text();
  EXPECT_EQ(config("remote.origin.url"), "");
  EXPECT_EQ(config("remote.renamed.url"), "https://example.invalid/r\n");
  EXPECT_EQ(config("remote.renamed.pushurl"), "");
  Strings commands = logged_commands();
  ASSERT_EQ(commands.size(), 6u);
  EXPECT_EQ(commands[0], "git remote rename -- origin renamed");
  EXPECT_EQ(commands[1], "git remote set-url -- renamed https://example.invalid/r");
  EXPECT_EQ(
      commands[2],
      "git remote set-url --delete --push -- renamed '^https://example\\.invalid/a\\[1\\]\\.git$'");

  // Same name: no rename; no push URLs: only the configuration read, no output.
  auto again =
      update_remote_work(repo(), "renamed", "renamed", "https://example.invalid/new", std::nullopt);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again->output, "");
  commands = logged_commands();
  ASSERT_EQ(commands.size(), 7u);
  EXPECT_EQ(commands[6], "git remote set-url -- renamed https://example.invalid/new");
}

TEST_F(RemoteDefinitions, PasswordsAreShownMaskedAndAMaskedUrlSentBackKeepsTheStoredOne) {
  git_ok(repo(), {"remote", "set-url", "origin", "https://me:s3cret@example.invalid/o.git"});
  git_ok(repo(), {"remote", "set-url", "--push", "origin",
                  "https://me:pushs3cret@example.invalid/p.git?access_token=t0k"});
  auto added = add_remote_work(repo(), "other", "https://example.invalid/x.git", std::nullopt);
  ASSERT_TRUE(added) << added.error().text();
  std::optional<RepositoryRemote> origin;
  for (const RepositoryRemote& remote : added->repository.remotes) {
    if (remote.name == "origin") origin = remote;
  }
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->fetch_url, "https://me:***@example.invalid/o.git");
  EXPECT_EQ(origin->push_url, "https://me:***@example.invalid/p.git?access_token=***");

  // The edit form sends the URLs back as it showed them: the stored ones stay.
  auto kept = update_remote_work(repo(), "origin", "origin", *origin->fetch_url, origin->push_url);
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_EQ(config("remote.origin.url"), "https://me:s3cret@example.invalid/o.git\n");
  EXPECT_EQ(config("remote.origin.pushurl"),
            "https://me:pushs3cret@example.invalid/p.git?access_token=t0k\n");

  // A URL the user really changed is stored as typed.
  auto changed = update_remote_work(repo(), "origin", "origin",
                                    "https://me:new@example.invalid/o.git", std::nullopt);
  ASSERT_TRUE(changed) << changed.error().text();
  EXPECT_EQ(config("remote.origin.url"), "https://me:new@example.invalid/o.git\n");
  EXPECT_EQ(config("remote.origin.pushurl"), "");
  for (const std::string& command : logged_commands()) {
    EXPECT_EQ(command.find("s3cret"), std::string::npos) << command;
    EXPECT_EQ(command.find("new@"), std::string::npos) << command;
  }
}

// Every form a token takes in a URL is masked in the records the window shows and in the log,
// and the edit form sending a URL back as it was shown keeps the token that is stored.
TEST_F(RemoteDefinitions, TokensOfEveryUrlFormAreMaskedAndKeptByAnEditThatKeepsTheMask) {
  struct Row {
    std::string stored;
    std::string shown;
    std::string secret;
  };
  const std::vector<Row> rows = {
      {"https://ghp_T0KEN@example.invalid/t.git", "https://***@example.invalid/t.git", "ghp_T0KEN"},
      {"https://example.invalid/q.git?auth=S3CRET", "https://example.invalid/q.git?auth=***",
       "S3CRET"},
      {"https://example.invalid/f.git#token=S3CRET", "https://example.invalid/f.git#token=***",
       "S3CRET"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    auto added = add_remote_work(repo(), "tokened", row.stored, std::nullopt);
    ASSERT_TRUE(added) << added.error().text();
    const RepositoryRemote* shown = nullptr;
    for (const RepositoryRemote& remote : added->repository.remotes) {
      if (remote.name == "tokened") shown = &remote;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->fetch_url, row.shown);
    EXPECT_EQ(shown->push_url, row.shown);
    EXPECT_EQ(added->output.find(row.secret), std::string::npos) << added->output;

    auto kept = update_remote_work(repo(), "tokened", "tokened", row.shown, row.shown);
    ASSERT_TRUE(kept) << kept.error().text();
    EXPECT_EQ(config("remote.tokened.url"), row.stored + "\n");
    EXPECT_EQ(config("remote.tokened.pushurl"), "");
    for (const std::string& command : logged_commands()) {
      EXPECT_EQ(command.find(row.secret), std::string::npos) << command;
    }
    ASSERT_TRUE(remove_remote_work(repo(), "tokened"));
  }
}

// A name the window would show backwards or not at all is refused when it is made; a remote
// git already has under such a name keeps working.
TEST_F(RemoteDefinitions, NamesWithInvisibleCharactersAreRefusedWhenMade) {
  const std::string reversed = "evil\u202Egit.exe";
  auto added = add_remote_work(repo(), reversed, "https://example.invalid/e.git", std::nullopt);
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().text(),
            "Git failed: the remote name holds the invisible character U+202E; remove it");
  auto renamed = update_remote_work(repo(), "origin", "or\u200Bigin",
                                    "https://example.invalid/origin.git", std::nullopt);
  ASSERT_FALSE(renamed);
  EXPECT_NE(renamed.error().text().find("U+200B"), std::string::npos);
  EXPECT_EQ(config("remote.origin.url"), "https://example.invalid/origin.git\n");

  git_ok(repo(), {"remote", "add", reversed, "https://example.invalid/e.git"});
  auto edited = update_remote_work(repo(), reversed, reversed, "https://example.invalid/e2.git",
                                   std::nullopt);
  ASSERT_TRUE(edited) << edited.error().text();
  EXPECT_EQ(config("remote." + reversed + ".url"), "https://example.invalid/e2.git\n");
}

TEST_F(RemoteDefinitions, RemoteDefinitionsMayChangeDuringAMerge) {
  testing::write_file(repo() / ".git" / "MERGE_HEAD", git_ok(repo(), {"rev-parse", "HEAD"}) + "\n");
  auto updated = update_remote_work(repo(), "origin", "origin", "https://example.invalid/b",
                                    "https://example.invalid/p");
  ASSERT_TRUE(updated) << updated.error().text();
  EXPECT_EQ(updated->repository.repository_state, RepositoryState::Merge);
  EXPECT_EQ(config("remote.origin.pushurl"), "https://example.invalid/p\n");
}

TEST_F(RemoteDefinitions, RemovingMakesTheRemoteTagListingStale) {
  testing::CountedRemoteTagRefreshes refreshes;
  remote_tags_cache_lookup(repo());
  ASSERT_TRUE(add_remote_work(repo(), "kept", "u", std::nullopt));
  remote_tags_cache_lookup(repo());
  EXPECT_EQ(refreshes.count(), 1) << "adding leaves the listing alone";
  auto removed = remove_remote_work(repo(), "origin");
  ASSERT_TRUE(removed) << removed.error().text();
  EXPECT_EQ(config("remote.origin.url"), "");
  ASSERT_EQ(removed->repository.remotes.size(), 1u);
  EXPECT_EQ(removed->repository.remotes[0].name, "kept");
  remote_tags_cache_lookup(repo());
  EXPECT_EQ(refreshes.count(), 2);
}

TEST_F(RemoteDefinitions, CredentialsInUrlsStayOutOfTheLog) {
  auto added = add_remote_work(repo(), "secret", "https://user:t0ken@example.invalid/x.git",
                               "https://user:t0ken@example.invalid/push.git");
  ASSERT_TRUE(added) << added.error().text();
  for (const GitOperationLogEntry& entry : read_git_operation_log(fs::canonical(repo()))) {
    EXPECT_EQ(entry.command.find("t0ken"), std::string::npos) << entry.command;
    EXPECT_NE(entry.command.find("https://***@example.invalid/"), std::string::npos)
        << entry.command;
  }
}

}  // namespace
}  // namespace vellumark
