/*
 * Tests how the tags of remotes are parsed, listed, cached and refreshed. The first tests feed
 * text straight to two parsers; the fixture tests put tags into the bare remotes origin and backup
 * and call list_remote_references, which gives a complete listing or nothing. The later tests go
 * through the tag cache: a lookup answers at once with what is held and sets a refresh going,
 * which lists the remotes, stores the result and calls the announcing callback. The refresh
 * starter, the listing delay and the stamp settle time belong to the process, so a test that
 * changes one sets it again near its end.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_runner.h"
#include "git_command/git_test_support.h"
#include "history/history_page_query.h"
#include "references/reference_listing.h"
#include "remote_actions/remote_tag_listing.h"
#include "remote_fixture.h"
#include "repository/repository_stamp.h"
#include "repository/snapshot_cache.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::git_ok;
using testing::RemoteFixture;

// Forty hex digits is the length of a full SHA-1 id. Three different values show which line a
// tag's target came from.
const std::string kA(40, 'a');
const std::string kB(40, 'b');
const std::string kC(40, 'c');

TEST(AdvertisedTags, PeeledLinesGiveTheTargetAndOtherLinesCountForNothing) {
  // v1 has a plain line with the first id and a peeled line with the second, so its target is the
  // second; the \r at the end must go before the ^{} suffix can be recognised. v2 comes twice
  // without a peeled line and keeps the later id. The line under refs/heads and the one with a
  // space in place of the tab add neither a tag nor a name.
  AdvertisedTags tags =
      parse_advertised_tags(kA + "\trefs/tags/v1\n" +                                           //
                            kB + "\trefs/tags/v1^{}\r\n" +                                      //
                            kC + "\trefs/tags/v2\n" +                                           //
                            kA + "\trefs/tags/only-peeled^{}\n" + kA + "\trefs/heads/main\n" +  //
                            kA + " refs/tags/no-tab\n" +                                        //
                            kB + "\trefs/tags/v2\n");
  EXPECT_EQ(tags.tags, (std::vector<AdvertisedTag>{{"v1", kB}, {"v2", kB}}))
      << "the peeled id wins; a later line of the same kind replaces an earlier one";
  // v1, v2 and only-peeled make 3, while the tags above are two: a peeled line without its plain
  // line gives no entry.
  EXPECT_EQ(tags.names, 3u) << "a name seen only peeled still counts";
}

TEST(PersonLine, ReadsNameAddressAndTime) {
  // The parts are optional one by one, since a line may give a date without a name or a name
  // without a date.
  struct Row {
    std::string line;
    std::optional<std::int64_t> date;
    std::optional<std::string> name;
    std::optional<std::string> email;
  };
  // An empty name or address reads as absent, not as an empty string. The zone does not shift the
  // time: 1700000000 +0100 stays 1700000000. A time that is no number costs the date alone, while
  // a line without angle brackets gives nothing, not even a name.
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

// Tags are made in the remotes themselves, so the repository under test learns of them only
// through a listing or an explicit fetch. Both remotes hold main, which the tags can point to.
class RemoteTagListingTest : public testing::IsolatedGitLogTest {
 protected:
  fs::path repo() const { return fixture_.repo(); }
  // Tags straight into a bare remote, without a push.
  void tag_in(const fs::path& remote, std::vector<std::string> arguments) {
    // Callers leave out the word tag; the vector is taken by value so that it can be put in front
    // here.
    arguments.insert(arguments.begin(), "tag");
    git_ok(remote, arguments);
  }
  // Tags t{from} up to t{to - 1} on the remote, all on main.
  void add_tags(const fs::path& remote, int from, int to) {
    // A single update-ref reads the whole batch, where one git tag per name would start up to 200
    // processes. From 200 to 201 the input is one line, for t200. The refs point straight at the
    // commit, so there is nothing to peel.
    std::string input;
    std::string commit = fixture_.commit_of(remote, "main");
    for (int i = from; i < to; ++i) {
      input += "create refs/tags/t" + std::to_string(i) + " " + commit + "\n";
    }
    testing::write_file(work_ / "tags.txt", input);
    testing::shell("git -C " + testing::quoted(remote) + " update-ref --stdin < " +
                   testing::quoted(work_ / "tags.txt"));
  }

  // Built from work_, which the base class holds and so has ready before this member is
  // constructed.
  RemoteFixture fixture_{work_.path()};
};

TEST_F(RemoteTagListingTest, EachRemoteGivesItsEntryWithTheLocalObjectsTimeAndAuthor) {
  // v1 is an annotated tag and light a plain one. Both lead to main's commit, so v1's target shows
  // whether the tag object was peeled.
  tag_in(fixture_.origin(), {"-a", "v1", "-m", "release", "main"});
  tag_in(fixture_.origin(), {"light", "main"});
  tag_in(fixture_.backup(), {"light", "main"});
  // The time and author are read from local objects, so these must be fetched first. The fetch
  // comes before the unseen commit is made, which therefore stays on the remote alone.
  git_ok(repo(), {"fetch", "-q", "--tags", "origin"});
  // A tag whose commit this repository never fetched.
  std::string unseen = git_ok(fixture_.origin(), {"commit-tree", "-m", "unseen", "main^{tree}"});
  tag_in(fixture_.origin(), {"unseen", unseen});

  auto listing = list_remote_references(repo());
  ASSERT_TRUE(listing);
  // The names are v1, light and unseen; light counts once, with one record for each remote that
  // has it.
  EXPECT_EQ(listing->size(), 3u);
  const auto& light = listing->at("light");
  ASSERT_EQ(light.size(), 2u);
  EXPECT_EQ(light[0].remote, "backup") << "in the order the remotes are listed";
  EXPECT_EQ(light[1].remote, "origin");
  std::string main = fixture_.commit_of(repo(), "main");
  EXPECT_EQ(light[1].target, main);
  // %ct is the committer's time in seconds since 1970, which is the date a record for a plain tag
  // carries.
  EXPECT_EQ(light[1].date, std::stoll(git_ok(repo(), {"show", "-s", "--format=%ct", "main"})));
  EXPECT_TRUE(light[1].author_name.has_value());

  const auto& v1 = listing->at("v1");
  ASSERT_EQ(v1.size(), 1u);
  EXPECT_EQ(v1[0].target, main) << "the peeled commit";
  EXPECT_TRUE(v1[0].date.has_value());

  const auto& missing = listing->at("unseen");
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].target, unseen);
  // The tag is still listed with its target: the remote gives the id, and only the time and author
  // need the object.
  EXPECT_FALSE(missing[0].has_metadata()) << "not present locally";
}

// The listing runs on its own: an upload-pack every remote names for itself never runs, and
// the listing still holds both remotes' tags.
TEST_F(RemoteTagListingTest, NoRemotesOwnUploadPackRuns) {
  tag_in(fixture_.origin(), {"light", "main"});
  tag_in(fixture_.backup(), {"light", "main"});
  const fs::path marker = work_ / "upload-pack-ran";
  // The script notes its arguments and then hands over to the real upload-pack, so a listing that
  // used it would succeed as well. The marker file is what tells the two cases apart.
  testing::write_script(work_ / "upload-pack", "echo \"$*\" >> " + testing::quoted(marker) +
                                                   "\nexec git upload-pack \"$@\"\n");
  for (const std::string remote : {"origin", "backup"}) {
    git_ok(repo(),
           {"config", "remote." + remote + ".uploadpack", (work_ / "upload-pack").string()});
  }
  auto listing = list_remote_references(repo());
  ASSERT_TRUE(listing);
  // Without this count, a listing that asked no remote at all would pass the marker check too.
  EXPECT_EQ(listing->at("light").size(), 2u);
  EXPECT_FALSE(fs::exists(marker)) << testing::read_file(marker);
}

// The objects' headers read through libgit2 give what git's batch read gives: an annotated
// tag's tagger, a commit's committer, nothing for a target not present locally.
TEST_F(RemoteTagListingTest, BothReadRoadsGiveTheSameTimeAndAuthor) {
  tag_in(fixture_.origin(), {"-a", "v1", "-m", "release", "main"});
  tag_in(fixture_.origin(), {"light", "main"});
  git_ok(repo(), {"fetch", "-q", "--tags", "origin"});
  std::string unseen = git_ok(fixture_.origin(), {"commit-tree", "-m", "unseen", "main^{tree}"});
  tag_in(fixture_.origin(), {"unseen", unseen});
  std::optional<RemoteTagListing> by_git;
  {
    // The variable is set for this block alone. The listing after it uses the backend chosen
    // without it, which the diagnostics show to be libgit2.
    testing::ScopedEnvironment backend("VELLUMARK_READ_BACKEND", "cli");
    by_git = list_remote_references(repo());
  }
  testing::process_diagnostics();
  auto by_library = list_remote_references(repo());
  ASSERT_TRUE(by_git && by_library);
  EXPECT_EQ(*by_library, *by_git);
  // Two listings without any metadata would be equal too, so one tag that has it and one that
  // lacks it are checked on their own.
  EXPECT_TRUE(by_library->at("light")[0].has_metadata());
  EXPECT_FALSE(by_library->at("unseen")[0].has_metadata());
  EXPECT_NE(
      testing::process_diagnostics().find(" remote_tag_metadata_read_backend backend=libgit2 "),
      std::string::npos);
}

// An open repository's kept snapshot names the remotes without a git run of its own, until the
// configuration changes under it.
TEST_F(RemoteTagListingTest, TheKeptSnapshotNamesTheRemotesUntilTheConfigurationChanges) {
  tag_in(fixture_.origin(), {"light", "main"});
  tag_in(fixture_.backup(), {"light", "main"});
  git_ok(repo(), {"fetch", "-q", "--tags", "origin"});
  // Files written just now would otherwise keep no snapshot.
  set_stamp_settle_time(std::chrono::nanoseconds(0));
  RepositoryCache cache;
  // Lists through the shared cache, leaves the result in its argument and returns how many git
  // runs were started meanwhile, as the difference of a running counter.
  auto runs_of = [&](std::optional<RemoteTagListing>& listing) {
    std::uint64_t before = git_runs_started();
    listing = list_remote_references(repo(), {}, &cache);
    return git_runs_started() - before;
  };
  std::optional<RemoteTagListing> read_alone;
  // No snapshot is kept yet, so this count includes the run that asks git for the remotes' names.
  std::uint64_t alone = runs_of(read_alone);
  ASSERT_TRUE(read_alone);
  // Puts the snapshot into the cache for the second listing to find.
  ASSERT_TRUE(inspect_repository_cached(repo(), cache));
  EXPECT_TRUE(kept_repository_snapshot(repo(), cache)) << "kept right after";
  std::optional<RemoteTagListing> with_snapshot;
  // Both listings ask the same remotes about the same tags, so the run that names the remotes is
  // the one difference, and an exact count can be expected.
  EXPECT_EQ(runs_of(with_snapshot), alone - 1);
  EXPECT_EQ(with_snapshot, read_alone);
  ASSERT_EQ(with_snapshot->at("light").size(), 2u);

  // Removing the remote rewrites the configuration the snapshot was taken from. A single record
  // for light then shows that the remotes' names were read anew.
  git_ok(repo(), {"remote", "remove", "backup"});
  auto after = list_remote_references(repo(), {}, &cache);
  ASSERT_TRUE(after);
  ASSERT_EQ(after->at("light").size(), 1u) << "the stale snapshot is not asked";
  EXPECT_EQ(after->at("light")[0].remote, "origin");
  set_stamp_settle_time(std::chrono::milliseconds(100));
}

// The limit is inclusive and holds for the whole remote: with 200 tags each has metadata, with 201
// none has, not even the first 200. The tags sit on main's commit, which the repository has, so
// the count alone decides. backup is removed to leave origin's tags as the whole listing.
TEST_F(RemoteTagListingTest, MoreThan200TagsOnARemoteGetNoMetadata) {
  git_ok(repo(), {"remote", "remove", "backup"});
  // Carries the number of tags already there: the first pass creates t0 to t199, the second adds
  // t200 alone.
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

// No remotes give an empty listing, which is an answer; a remote that cannot be read gives no
// listing. Callers can thus tell "there are no remote tags" from "nothing is known".
TEST_F(RemoteTagListingTest, ARemoteWithoutRemotesListsNothingAndAFailingRemoteSpoilsAll) {
  git_ok(repo(), {"remote", "remove", "backup"});
  git_ok(repo(), {"remote", "remove", "origin"});
  auto none = list_remote_references(repo());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // One remote that can be read stands beside one whose path leads nowhere, so origin's tags could
  // have been listed by themselves.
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
  // The word after the quoted script becomes the shell's $0, so it stands on the command line
  // where the marker search finds it. The closing ":" keeps the shell from replacing itself with
  // sleep, which would lose that word. The first row turns the started process into the sleeper
  // through exec; in the second the sleeper runs in the background and holds the output open after
  // its parent has gone.
  const std::vector<Row> rows = {
      {"sleeps past the limit", "exec /bin/sh -c 'sleep 30; :' vm-rm-sleeping-remote\n",
       "vm-rm-sleeping-remote"},
      {"leaves a grandchild holding its output",
       "( /bin/sh -c 'sleep 30; :' vm-rm-holding-remote & )\n", "vm-rm-holding-remote"},
  };
  tag_in(fixture_.origin(), {"light", "main"});
  for (const Row& row : rows) {
    // Only ls-remote is held up; other commands go on to the real git, so the listing gets as far
    // as asking the remotes. The arguments are searched one by one because options may stand
    // before the subcommand.
    testing::write_script(work_ / "slow-git", "for a in \"$@\"; do [ \"$a\" = ls-remote ] && { " +
                                                  row.ls_remote + " break; }; done\n" +
                                                  "exec git \"$@\"\n");
    testing::ScopedEnvironment git("VELLUMARK_GIT", (work_ / "slow-git").string());
    // The times given are far below the sleeper's 30 seconds, so the call has to give up on the
    // remote instead of waiting for it.
    auto listing = list_remote_references(repo(), {500ms, 20ms, nullptr});
    EXPECT_FALSE(listing) << row.what;
    // A killed process is gone once the system has delivered the signal.
    bool survived = true;
    // Five seconds is well under the sleeper's 30, so it cannot pass this check by ending on its
    // own.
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
  // The callback runs while the test polls, so the list is read and written under this lock.
  std::mutex lock;
  std::vector<fs::path> announced;
  install_remote_tag_refresh(
      [&](const fs::path& repository) {
        std::lock_guard guard(lock);
        announced.push_back(repository);
      },
      std::make_shared<RepositoryCaches>());
  EXPECT_TRUE(remote_tags_cache_lookup(repo()).empty()) << "the first lookup answers at once";
  for (auto give_up = std::chrono::steady_clock::now() + 20s;
       std::chrono::steady_clock::now() < give_up;) {
    std::lock_guard guard(lock);
    if (!announced.empty()) break;
    std::this_thread::sleep_for(20ms);
  }
  // The callback refers to locals of this test. With the starter emptied before they go, the
  // lookup below starts no further refresh.
  RemoteTagCache::process().set_refresh_starter({});
  std::lock_guard guard(lock);
  ASSERT_EQ(announced, (std::vector<fs::path>{repo()}));
  // The listing has to be in the cache by the time it is announced, as a listener looks it up on
  // hearing of it.
  EXPECT_EQ(remote_tags_cache_lookup(repo()).count("light"), 1u);
  // The cache outlives this test, so its entry is dropped here.
  invalidate_remote_tags_cache(repo());
}

// The reference listing, a history page and a filter page answer with what the cache holds and
// never run the remotes' listing themselves; the refresh they start lists later, on its own,
// and the pages after it show the remote tags.
TEST_F(RemoteTagListingTest, NoPageRunsTheRemotesListingAndLaterPagesShowItsTags) {
  tag_in(fixture_.origin(), {"light", "main"});
  git_ok(repo(), {"fetch", "-q", "--tags", "origin"});
  invalidate_remote_tags_cache(repo());
  // Git commands go through this program, which keeps the list of runs that the ls-remote counts
  // are taken from.
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  // An hour's delay holds the refresh back during the first half, so an ls-remote seen there could
  // only come from a page itself.
  set_remote_tag_listing_delay(std::chrono::hours(1));
  std::atomic<int> announced = 0;
  install_remote_tag_refresh([&](const fs::path&) { ++announced; },
                             std::make_shared<RepositoryCaches>());
  // The listing kept between readings, as the application's caches keep it.
  RepositoryCache cache;
  // Gives the remotes named for refs/tags/light. The result is empty both when no remote is known
  // for the tag and when the tag has no entry.
  auto remote_names_of_light = [&]() -> std::vector<std::string> {
    auto references = read_repository_references(repo(), cache);
    EXPECT_TRUE(references) << references.error().text();
    for (const ReferenceEntry& entry : references.value_or(std::vector<ReferenceEntry>{}))
      if (entry.full_name == "refs/tags/light") return entry.remote_names;
    return {};
  };
  EXPECT_TRUE(remote_names_of_light().empty()) << "nothing listed yet";
  // The empty filter asks for a history page and tag:light for a filter page.
  for (const std::string& filter : {std::string(), std::string("tag:light")}) {
    auto page = query_history_page(CallContext(repo()), filter, std::nullopt, std::nullopt, 1, {});
    ASSERT_TRUE(page) << page.error().text();
  }
  EXPECT_EQ(std::ranges::count(git.runs(), "ls-remote"), 0) << ::testing::PrintToString(git.runs());

  // No lookup follows until the loop has ended, so it is the refresh already waiting that must
  // notice the shorter delay.
  set_remote_tag_listing_delay(std::chrono::milliseconds(0));
  for (auto give_up = std::chrono::steady_clock::now() + 20s;
       announced == 0 && std::chrono::steady_clock::now() < give_up;)
    std::this_thread::sleep_for(20ms);
  // Emptied before the last reading, which would otherwise be free to start another refresh.
  RemoteTagCache::process().set_refresh_starter({});
  set_remote_tag_listing_delay(std::chrono::seconds(2));
  // The reference listing and two pages came before, yet one refresh serves them all.
  ASSERT_EQ(announced, 1);
  EXPECT_EQ(std::ranges::count(git.runs(), "ls-remote"), 2) << "origin and backup, in the refresh";
  EXPECT_EQ(remote_names_of_light(), (std::vector<std::string>{"origin"}));
  invalidate_remote_tags_cache(repo());
}

// The end is for good, so it runs in a child process of its own.
TEST_F(RemoteTagListingTest, EndingTheRefreshesLeavesNoThreadOrProcessAndStartsNoneAgain) {
  // In this style gtest starts the test afresh in a new process. A plain fork would carry over
  // just the forking thread, and this test works with threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::write_script(work_ / "slow-git",
                        "for a in \"$@\"; do [ \"$a\" = ls-remote ] && exec /bin/sh -c "
                        "'sleep 30; :' vm-rm-ended-refresh; done\nexec git \"$@\"\n");
  // Leaves by std::_Exit with a code that says how far it got. No destructors or exit handlers
  // run, so they can neither hide a leftover refresh nor change the code.
  auto ends_cleanly = [&] {
    testing::ScopedEnvironment git("VELLUMARK_GIT", (work_ / "slow-git").string());
    std::atomic<int> announced = 0;
    install_remote_tag_refresh([&](const fs::path&) { ++announced; },
                               std::make_shared<RepositoryCaches>());
    (void)remote_tags_cache_lookup(repo());
    auto give_up = std::chrono::steady_clock::now() + 20s;
    // The refresh must really have a git running before it is ended, or the checks below would
    // prove nothing about stopping it.
    while (!testing::any_process_with_marker("vm-rm-ended-refresh")) {
      if (std::chrono::steady_clock::now() > give_up) std::_Exit(2);
      std::this_thread::sleep_for(20ms);
    }
    end_remote_tag_refreshes();
    // Checked at once, without polling: the process has to be gone by the time the ending call
    // returns.
    if (testing::any_process_with_marker("vm-rm-ended-refresh")) std::_Exit(3);
    // With the entry dropped, the next lookup is one that would normally start a refresh; the 300
    // ms give its git time to show up.
    invalidate_remote_tags_cache(repo());
    (void)remote_tags_cache_lookup(repo());
    std::this_thread::sleep_for(300ms);
    if (testing::any_process_with_marker("vm-rm-ended-refresh")) std::_Exit(4);
    std::_Exit(announced == 0 ? 0 : 5);
  };
  EXPECT_EXIT(ends_cleanly(), ::testing::ExitedWithCode(0), "")
      << "2: the refresh never listed; 3: its git outlived the end; 4: a refresh started after "
         "the end; 5: an ended refresh announced";
}

TEST(RemoteTagsUpdatedPayload, IsTheLookupPathWithForwardSlashes) {
  // The result is a JSON string. The path's backslashes turn into slashes before the quote is
  // escaped; the other way round, the escaping backslash would become a slash too.
  EXPECT_EQ(remote_tags_updated_payload("C:\\src\\re\"po"), "\"C:/src/re\\\"po\"");
  EXPECT_EQ(remote_tags_updated_payload("/home/u/repo"), "\"/home/u/repo\"");
}

}  // namespace
}  // namespace vellumark
