#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "remote_actions/remote_tag_listing.h"
#include "remote_fixture.h"

namespace vellumark {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::git_ok;
using testing::RemoteFixture;

const std::string kA(40, 'a');
const std::string kB(40, 'b');
const std::string kC(40, 'c');

TEST(AdvertisedTags, PeeledLinesGiveTheTargetAndOtherLinesCountForNothing) {
  AdvertisedTags tags =
      parse_advertised_tags(kA + "\trefs/tags/v1\n" +                                           //
                            kB + "\trefs/tags/v1^{}\r\n" +                                      //
                            kC + "\trefs/tags/v2\n" +                                           //
                            kA + "\trefs/tags/only-peeled^{}\n" + kA + "\trefs/heads/main\n" +  //
                            kA + " refs/tags/no-tab\n" +                                        //
                            kB + "\trefs/tags/v2\n");
  EXPECT_EQ(tags.tags, (std::vector<AdvertisedTag>{{"v1", kB}, {"v2", kB}}))
      << "the peeled id wins; a later line of the same kind replaces an earlier one";
  EXPECT_EQ(tags.names, 3u) << "a name seen only peeled still counts";
}

TEST(PersonLine, ReadsNameAddressAndTime) {
  struct Row {
    std::string line;
    std::optional<std::int64_t> date;
    std::optional<std::string> name;
    std::optional<std::string> email;
  };
  const std::vector<Row> rows = {
      {"A U Thor <a@example.invalid> 1700000000 +0100", 1700000000, "A U Thor",
       "a@example.invalid"},
      {" <a@example.invalid> 12 +0000", 12, std::nullopt, "a@example.invalid"},
      {"Name <> 12 +0000", 12, "Name", std::nullopt},
      {"Name <a@b> soon", std::nullopt, "Name", "a@b"},
      {"no address at all", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    PersonLine person = parse_person_line(row.line);
    EXPECT_EQ(person.date, row.date) << row.line;
    EXPECT_EQ(person.name, row.name) << row.line;
    EXPECT_EQ(person.email, row.email) << row.line;
  }
}

class RemoteTagListingTest : public testing::IsolatedGitLogTest {
 protected:
  fs::path repo() const { return fixture_.repo(); }
  // Tags straight into a bare remote, without a push.
  void tag_in(const fs::path& remote, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "tag");
    git_ok(remote, arguments);
  }
  // Tags t{from} up to t{to - 1} on the remote, all on main.
  void add_tags(const fs::path& remote, int from, int to) {
    std::string input;
    std::string commit = fixture_.commit_of(remote, "main");
    for (int i = from; i < to; ++i) {
      input += "create refs/tags/t" + std::to_string(i) + " " + commit + "\n";
    }
    testing::write_file(work_ / "tags.txt", input);
    testing::shell("git -C " + testing::quoted(remote) + " update-ref --stdin < " +
                   testing::quoted(work_ / "tags.txt"));
  }

  RemoteFixture fixture_{work_.path()};
};

TEST_F(RemoteTagListingTest, EachRemoteGivesItsEntryWithTheLocalObjectsTimeAndAuthor) {
  tag_in(fixture_.origin(), {"-a", "v1", "-m", "release", "main"});
  tag_in(fixture_.origin(), {"light", "main"});
  tag_in(fixture_.backup(), {"light", "main"});
  git_ok(repo(), {"fetch", "-q", "--tags", "origin"});
  // A tag whose commit this repository never fetched.
  std::string unseen = git_ok(fixture_.origin(), {"commit-tree", "-m", "unseen", "main^{tree}"});
  tag_in(fixture_.origin(), {"unseen", unseen});

  auto listing = list_remote_references(repo());
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->size(), 3u);
  const auto& light = listing->at("light");
  ASSERT_EQ(light.size(), 2u);
  EXPECT_EQ(light[0].remote, "backup") << "in the order the remotes are listed";
  EXPECT_EQ(light[1].remote, "origin");
  std::string main = fixture_.commit_of(repo(), "main");
  EXPECT_EQ(light[1].target, main);
  EXPECT_EQ(light[1].date, std::stoll(git_ok(repo(), {"show", "-s", "--format=%ct", "main"})));
  EXPECT_TRUE(light[1].author_name.has_value());

  const auto& v1 = listing->at("v1");
  ASSERT_EQ(v1.size(), 1u);
  EXPECT_EQ(v1[0].target, main) << "the peeled commit";
  EXPECT_TRUE(v1[0].date.has_value());

  const auto& missing = listing->at("unseen");
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].target, unseen);
  EXPECT_FALSE(missing[0].has_metadata()) << "not present locally";
}

TEST_F(RemoteTagListingTest, MoreThan200TagsOnARemoteGetNoMetadata) {
  git_ok(repo(), {"remote", "remove", "backup"});
  int made = 0;
  for (int count : {200, 201}) {
    add_tags(fixture_.origin(), made, count);
    made = count;
    auto listing = list_remote_references(repo());
    ASSERT_TRUE(listing) << count;
    ASSERT_EQ(listing->size(), static_cast<std::size_t>(count));
    std::size_t with_metadata = 0;
    for (const auto& [name, records] : *listing) with_metadata += records[0].has_metadata();
    EXPECT_EQ(with_metadata, count <= 200 ? static_cast<std::size_t>(count) : 0u) << count;
  }
}

TEST_F(RemoteTagListingTest, ARemoteWithoutRemotesListsNothingAndAFailingRemoteSpoilsAll) {
  git_ok(repo(), {"remote", "remove", "backup"});
  git_ok(repo(), {"remote", "remove", "origin"});
  auto none = list_remote_references(repo());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  git_ok(repo(), {"remote", "add", "origin", fixture_.origin().string()});
  git_ok(repo(), {"remote", "add", "broken", (work_ / "nowhere.git").string()});
  EXPECT_FALSE(list_remote_references(repo())) << "no partial listing";
}

// A git whose ls-remote stands for a remote that hangs: sleeping past the limit, or exiting
// while a descendant keeps its output open.
TEST_F(RemoteTagListingTest, AHangingRemoteGivesNoListingAndLeavesNoProcess) {
  struct Row {
    std::string what;
    std::string ls_remote;
    std::string marker;
  };
  const std::vector<Row> rows = {
      {"sleeps past the limit", "exec /bin/sh -c 'sleep 30; :' vm-rm-sleeping-remote\n",
       "vm-rm-sleeping-remote"},
      {"leaves a grandchild holding its output",
       "( /bin/sh -c 'sleep 30; :' vm-rm-holding-remote & )\n", "vm-rm-holding-remote"},
  };
  tag_in(fixture_.origin(), {"light", "main"});
  for (const Row& row : rows) {
    testing::write_script(work_ / "slow-git", "for a in \"$@\"; do [ \"$a\" = ls-remote ] && { " +
                                                  row.ls_remote + " break; }; done\n" +
                                                  "exec git \"$@\"\n");
    testing::ScopedEnvironment git("VELLUMARK_GIT", (work_ / "slow-git").string());
    auto listing = list_remote_references(repo(), {500ms, 20ms});
    EXPECT_FALSE(listing) << row.what;
    // A killed process is gone once the system has delivered the signal.
    bool survived = true;
    for (auto give_up = std::chrono::steady_clock::now() + 5s;
         survived && std::chrono::steady_clock::now() < give_up;) {
      survived = testing::any_process_with_marker(row.marker);
      if (survived) std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(survived) << row.what;
  }
}

TEST_F(RemoteTagListingTest, ARefreshStoresTheListingAndAnnouncesTheRepository) {
  tag_in(fixture_.origin(), {"light", "main"});
  std::mutex lock;
  std::vector<fs::path> announced;
  install_remote_tag_refresh([&](const fs::path& repository) {
    std::lock_guard guard(lock);
    announced.push_back(repository);
  });
  EXPECT_TRUE(remote_tags_cache_lookup(repo()).empty()) << "the first lookup answers at once";
  for (auto give_up = std::chrono::steady_clock::now() + 20s;
       std::chrono::steady_clock::now() < give_up;) {
    std::lock_guard guard(lock);
    if (!announced.empty()) break;
    std::this_thread::sleep_for(20ms);
  }
  RemoteTagCache::process().set_refresh_starter({});
  std::lock_guard guard(lock);
  ASSERT_EQ(announced, (std::vector<fs::path>{repo()}));
  EXPECT_EQ(remote_tags_cache_lookup(repo()).count("light"), 1u);
  invalidate_remote_tags_cache(repo());
}

TEST(RemoteTagsUpdatedPayload, IsTheLookupPathWithForwardSlashes) {
  EXPECT_EQ(remote_tags_updated_payload("C:\\src\\re\"po"), "\"C:/src/re\\\"po\"");
  EXPECT_EQ(remote_tags_updated_payload("/home/u/repo"), "\"/home/u/repo\"");
}

}  // namespace
}  // namespace vellumark
