/*
 * Reads real Git repositories in two ways, with the git program and with libgit2, and checks that
 * both give the same history pages or that the libgit2 reader refuses with a stated reason.
 * Helpers build a repository by running git with a set identity and set dates. Each road resolves
 * root names to commit ids, reads a series of windows and dumps the records to text for
 * comparison. The later tests cover refusals by configuration and their order, the choice of walk
 * order, roots that move, and the log record of the chosen backend.
 */
#include "history/library/history_read_candidate.h"

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <git2.h>
#include <gtest/gtest.h>

#include "diagnostics/diagnostics_log.h"
#include "history/history_record_read.h"
#include "repository/repository_test_support.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::DifferentialRow;
using testing::ProgramOptions;
using testing::run_program;
using testing::TempDir;
using testing::write_file;

// Seconds since the Unix epoch. Fixtures add small offsets to it, so the date order of their
// commits is known in advance.
constexpr std::int64_t kBaseTime = 1'700'000'000;

// Real git with a fixed identity; dates, when given, go to that one child only.
std::string fixture_git(const fs::path& repository, const std::vector<std::string>& arguments,
                        std::optional<std::int64_t> at = std::nullopt) {
  // The -C option makes git start in this directory, so it must exist before the call. The default
  // branch is set here because the fixtures refer to main by name.
  std::vector<std::string> argv = {"/usr/bin/git",
                                   "-C",
                                   repository.string(),
                                   "-c",
                                   "user.name=Fixture",
                                   "-c",
                                   "user.email=f@example.invalid",
                                   "-c",
                                   "init.defaultBranch=main"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProgramOptions options;
  // The leading @ makes git read the number as epoch seconds. Author and committer date get the
  // same value, and without an explicit time both are kBaseTime, so no commit depends on the
  // clock.
  const std::string date = "@" + std::to_string(at.value_or(kBaseTime)) + " +0000";
  options.environment["GIT_AUTHOR_DATE"] = date;
  options.environment["GIT_COMMITTER_DATE"] = date;
  const auto result = run_program(argv, options);
  // An ASSERT macro cannot be used in a function that returns a value. A failed git call marks the
  // test as failed, but the fixture runs on with whatever was printed.
  EXPECT_EQ(result.exit_status, 0) << "git failed: " << result.err;
  // The line end is stripped so that the output of rev-parse can be used directly as a commit id.
  std::string out = result.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Passes the message through a file with verbatim cleanup, so leading blanks, CR LF and trailing
// empty lines reach the commit unchanged. The rows about message formatting depend on that.
// Commits may be empty, so most fixtures need no files.
void commit(const fs::path& repository, const std::string& message, std::int64_t at,
            std::vector<std::string> extra = {}) {
  // Lies beside the repository, not in it, so it never appears in the working tree. Each commit
  // overwrites it.
  const fs::path message_file = repository.parent_path() / "message.txt";
  write_file(message_file, message);
  std::vector<std::string> arguments = {
      "commit", "-q", "--allow-empty", "--cleanup=verbatim", "-F", message_file.string()};
  // Comes last, so a caller can add options such as --author after the common ones.
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  fixture_git(repository, arguments, at);
}

fs::path init_repository(const fs::path& root, std::vector<std::string> init = {}) {
  const fs::path repository = root / "repo";
  // Creates missing parents too, which lets callers pass a root such as "source" that does not
  // exist yet.
  fs::create_directories(repository);
  std::vector<std::string> arguments = {"init", "-q"};
  arguments.insert(arguments.end(), init.begin(), init.end());
  fixture_git(repository, arguments);
  return repository;
}

fs::path linear_repository(const fs::path& root, int commits = 4) {
  const fs::path repository = init_repository(root);
  // Commits are 60 seconds apart, so date order and parent order agree. With 4 commits the newest
  // is at kBaseTime + 180.
  for (int i = 0; i < commits; ++i)
    commit(repository, "change " + std::to_string(i) + "\n", kBaseTime + std::int64_t{i} * 60);
  return repository;
}

// main: a - b - m(merge of topic) - d; topic: a - t1 - t2.
fs::path merged_repository(const fs::path& root) {
  // The dates interleave the two sides. Newest first they run d (300), the merge (200), t2 (150),
  // b (100), t1 (50), a (0), so a reader that finished one side before the other would give a
  // different order.
  const fs::path repository = init_repository(root);
  commit(repository, "a\n", kBaseTime);
  // Creates topic at a without switching to it, so the next commit still lands on main.
  fixture_git(repository, {"branch", "topic"});
  commit(repository, "b\n", kBaseTime + 100);
  fixture_git(repository, {"checkout", "-q", "topic"});
  commit(repository, "t1\n", kBaseTime + 50);
  commit(repository, "t2\n\nwith a body\n", kBaseTime + 150);
  fixture_git(repository, {"checkout", "-q", "main"});
  fixture_git(repository, {"merge", "-q", "--no-ff", "-m", "merge topic", "topic"},
              kBaseTime + 200);
  commit(repository, "d\n", kBaseTime + 300);
  return repository;
}

// Writes the fields that the two roads are compared on. Of a reference it writes just the name, so
// a difference in its kind or its ahead and behind counts would not show here.
std::string dump(const std::vector<HistoryCommit>& records) {
  std::ostringstream out;
  for (const HistoryCommit& record : records) {
    out << record.id << '|' << record.short_id << '|' << record.subject << '|' << record.body << '|'
        << record.author.name << '|' << record.author.email << '|' << record.author.time
        << "|parents";
    for (const auto& parent : record.parents) out << ' ' << parent;
    out << "|references";
    for (const auto& reference : record.references) out << ' ' << reference.name;
    out << '\n';
  }
  return out.str();
}

struct Window {
  std::uint64_t skip;
  std::uint64_t count;
};
// Besides the full page there are windows that start in the middle, one with no records, and one
// that skips 3. That last one starts past the end of a history of two commits.
const std::vector<Window> kWindows = {{0, 200}, {0, 1}, {1, 2}, {2, 3}, {0, 0}, {3, 200}};

// The ^{commit} suffix peels an annotated tag down to the commit it names. The ids are fixed at
// the time of the call, so a root kept across a later commit still holds the old id.
std::vector<HistoryRoot> library_roots_of(const fs::path& repository,
                                          const std::vector<std::string>& names) {
  std::vector<HistoryRoot> roots;
  roots.reserve(names.size());
  for (const auto& name : names)
    roots.push_back({name, fixture_git(repository, {"rev-parse", name + "^{commit}"})});
  return roots;
}

// The newest commit carries a reference, so the decorations travel through both roads.
CommitDecorations decorations_of(const fs::path& repository) {
  CommitDecorations decorations;
  // The key is the full id of HEAD. When the walk starts below HEAD, as in the annotated tag row,
  // no record matches it and the references stay empty.
  decorations[fixture_git(repository, {"rev-parse", "HEAD"})].push_back(
      CommitReference{.kind = ReferenceKind::branch,
                      .name = "main",
                      .local = true,
                      .remote_names = {},
                      .upstream = std::nullopt,
                      .ahead = 0,
                      .behind = 0});
  return decorations;
}

testing::Road git_road(const std::vector<std::string>& names) {
  // Captures the names by value, so the returned road does not depend on how long the caller's
  // vector lives.
  return [names](const fs::path& repository) -> testing::RoadAnswer {
    const auto roots = library_roots_of(repository, names);
    std::string answer;
    for (const Window& window : kWindows) {
      auto records = read_cli_history_records(repository, roots, window.skip, window.count,
                                              decorations_of(repository));
      if (!records) return std::unexpected(records.error().payload());
      // The marker is written even for a window without records, so records that land in the wrong
      // window change the text.
      answer += "window\n" + dump(*records);
    }
    return answer;
  };
}

testing::Road library_road(const std::vector<std::string>& names) {
  return [names](const fs::path& repository) -> testing::RoadAnswer {
    const auto roots = library_roots_of(repository, names);
    // Opened once and used for all windows, so reading one window must not disturb the next.
    auto candidate = open_libgit2_history_candidate(repository);
    // A refusal while opening becomes the road's answer, and its text can be compared with the
    // reason in the row.
    if (!candidate) return std::unexpected(candidate.error().payload());
    std::string answer;
    for (const Window& window : kWindows) {
      auto page = read_history_page_with_libgit2(*candidate, roots, window.skip, window.count,
                                                 decorations_of(repository));
      if (!page) return std::unexpected(page.error().payload());
      answer += "window\n" + dump(page->records);
    }
    return answer;
  };
}

// libgit2 picks its global configuration folder once per process; point it at this test's home.
class LibraryHistory : public ::testing::Test {
 protected:
  // Runs before each test. libgit2 has to be initialised before its options may be set, so this
  // call comes first.
  void SetUp() override {
    libgit2::ensure_initialized();
    const std::string home = environment_.home().string();
    // The XDG search path has to name the git folder itself, while the global path above names the
    // home directory.
    const std::string xdg = (environment_.home() / ".config" / "git").string();
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, home.c_str());
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_XDG, xdg.c_str());
  }
  // As a member it is constructed before SetUp reads its home and lasts until the test is over.
  testing::IsolatedGitEnvironment environment_;
};

// Roots default to HEAD; a row names its own when it needs several or a special one. They are
// resolved inside the road, after the repository has been built.
struct HistoryRow {
  DifferentialRow row;
  std::vector<std::string> roots = {"HEAD"};
};

// The last value of a row is the reason the libgit2 reader is expected to give, and nullopt marks
// a history it reads itself. The builders are functions, so nothing is created until a row runs.
std::vector<HistoryRow> history_rows() {
  return {
      {{"linear", [](const fs::path& root) { return linear_repository(root, 5); }, std::nullopt}},
      {{"merges", merged_repository, std::nullopt}, {"refs/heads/main"}},
      {{"equal timestamps",
        [](const fs::path& root) {
          // All four commits have the same time, so dates cannot decide the order, and both roads
          // must break the ties alike.
          const fs::path repository = init_repository(root);
          commit(repository, "a\n", kBaseTime);
          fixture_git(repository, {"branch", "side"});
          commit(repository, "b\n", kBaseTime);
          fixture_git(repository, {"checkout", "-q", "side"});
          commit(repository, "s\n", kBaseTime);
          fixture_git(repository, {"checkout", "-q", "main"});
          fixture_git(repository, {"merge", "-q", "-m", "join", "side"}, kBaseTime);
          return repository;
        },
        std::nullopt}},
      {{"clock skew",
        [](const fs::path& root) {
          // Children are dated before their parents: a is at 1000 and its child on main at 0, s is
          // at 2000 and its child at 10. Sorting by date alone would put a parent ahead of its
          // child.
          const fs::path repository = init_repository(root);
          commit(repository, "a\n", kBaseTime + 1000);
          fixture_git(repository, {"branch", "side"});
          commit(repository, "older child\n", kBaseTime);
          fixture_git(repository, {"checkout", "-q", "side"});
          commit(repository, "s\n", kBaseTime + 2000);
          commit(repository, "s2 older\n", kBaseTime + 10);
          fixture_git(repository, {"checkout", "-q", "main"});
          fixture_git(repository, {"merge", "-q", "-m", "join", "side"}, kBaseTime + 5);
          return repository;
        },
        std::nullopt}},
      {{"octopus",
        [](const fs::path& root) {
          const fs::path repository = init_repository(root);
          commit(repository, "base\n", kBaseTime);
          // Each branch starts again from main and adds a file of its own, so the three merge
          // without conflict. Their commits also share one time, which adds a tie.
          for (const std::string name : {"x", "y", "z"}) {
            fixture_git(repository, {"checkout", "-q", "-b", name, "main"});
            write_file(repository / name, name);
            fixture_git(repository, {"add", name});
            commit(repository, name + "\n", kBaseTime + 10);
          }
          fixture_git(repository, {"checkout", "-q", "main"});
          fixture_git(repository, {"merge", "-q", "-m", "octopus", "x", "y", "z"}, kBaseTime + 20);
          return repository;
        },
        std::nullopt}},
      {{"multiple roots with their own root commits",
        [](const fs::path& root) {
          // The orphan branch shares no commit with main. The dates alternate, 90 and 30 on other,
          // 60 and 0 on main, so the two histories have to be interleaved.
          const fs::path repository = linear_repository(root, 2);
          fixture_git(repository, {"checkout", "-q", "--orphan", "other"});
          commit(repository, "other root\n", kBaseTime + 30);
          commit(repository, "other next\n", kBaseTime + 90);
          return repository;
        },
        std::nullopt},
       {"refs/heads/main", "refs/heads/other"}},
      {{"root at an annotated tag",
        [](const fs::path& root) {
          // The tag is an object of its own that points to the middle commit. The walk starts
          // there and leaves out the newest commit.
          const fs::path repository = linear_repository(root, 3);
          fixture_git(repository, {"tag", "-a", "-m", "release", "v1", "HEAD~1"});
          return repository;
        },
        std::nullopt},
       {"refs/tags/v1"}},
      {{"branch and its remote-tracking branch at one commit",
        [](const fs::path& root) {
          // Two root names lead to the same id, and its commits must still be listed once.
          const fs::path repository = linear_repository(root, 3);
          fixture_git(repository, {"update-ref", "refs/remotes/origin/main", "HEAD"});
          return repository;
        },
        std::nullopt},
       {"refs/heads/main", "refs/remotes/origin/main"}},
      {{"canonical messages and unicode authors",
        [](const fs::path& root) {
          // Covers a message without a final line end, one with extra empty lines after the body,
          // an empty one, and one with a tab and an indented body. The empty message needs its own
          // flag, because git refuses it otherwise.
          const fs::path repository = init_repository(root);
          commit(repository, "subject only", kBaseTime);
          commit(repository, "subject\n\nbody line\n\n\n", kBaseTime + 1,
                 {"--author=Zoë Ünicode <z@example.invalid>"});
          commit(repository, "", kBaseTime + 2, {"--allow-empty-message"});
          commit(repository, "tab\tinside\n\n  indented body\n", kBaseTime + 3);
          return repository;
        },
        std::nullopt}},
      {{"configuration that must not change git's answer",
        [](const fs::path& root) {
          // These settings change what git prints for a user, such as colour, layout or date
          // style. The git road must give the same records in spite of them, and the libgit2 road
          // must not refuse.
          const fs::path repository = merged_repository(root);
          for (const auto& [key, value] :
               std::vector<std::pair<std::string, std::string>>{{"color.ui", "always"},
                                                                {"diff.noprefix", "true"},
                                                                {"format.pretty", "oneline"},
                                                                {"log.decorate", "full"},
                                                                {"log.date", "relative"},
                                                                {"i18n.commitEncoding", "UTF-8"},
                                                                {"i18n.logOutputEncoding", "utf8"}})
            fixture_git(repository, {"config", key, value});
          return repository;
        },
        std::nullopt},
       {"refs/heads/main"}},
      {{"signature display switched on",
        [](const fs::path& root) {
          // The signature setting is what causes the refusal; color.ui alone is accepted, as the
          // merged history above shows.
          const fs::path repository = linear_repository(root, 2);
          fixture_git(repository, {"config", "log.showSignature", "true"});
          fixture_git(repository, {"config", "color.ui", "always"});
          return repository;
        },
        "Custom history formatting/configuration requires CLI"}},
      {{"other commit encoding configured",
        [](const fs::path& root) {
          const fs::path repository = linear_repository(root, 2);
          fixture_git(repository, {"config", "i18n.commitEncoding", "ISO-8859-1"});
          return repository;
        },
        "Custom history formatting/configuration requires CLI"}},
      {{"notes configured",
        [](const fs::path& root) {
          const fs::path repository = linear_repository(root, 2);
          fixture_git(repository, {"config", "notes.displayRef", "refs/notes/review"});
          return repository;
        },
        "Custom history formatting/configuration requires CLI"}},
      {{"shallow clone",
        [](const fs::path& root) {
          const fs::path source = linear_repository(root / "source", 3);
          fixture_git(root, {"clone", "-q", "--depth=1", "file://" + source.string(), "shallow"});
          return root / "shallow";
        },
        "Shallow/grafted/replaced history requires CLI"}},
      {{"grafts",
        [](const fs::path& root) {
          const fs::path repository = linear_repository(root, 3);
          // A line with a commit id and nothing after it tells git to treat that commit as having
          // no parents.
          write_file(repository / ".git" / "info" / "grafts",
                     fixture_git(repository, {"rev-parse", "HEAD"}) + "\n");
          return repository;
        },
        "Shallow/grafted/replaced history requires CLI"}},
      {{"replace reference",
        [](const fs::path& root) {
          const fs::path repository = linear_repository(root, 3);
          // Stores a reference under refs/replace, after which git shows the oldest commit
          // wherever the middle one is asked for.
          fixture_git(repository, {"replace", "HEAD~1", "HEAD~2"});
          return repository;
        },
        "Shallow/grafted/replaced history requires CLI"}},
      {{"encoded commit message",
        [](const fs::path& root) {
          const fs::path repository = linear_repository(root, 1);
          // The encoding is given for this single command, so the repository's configuration has
          // no entry for it. It is recorded in the commit itself, and the refusal therefore has a
          // different reason from the configured case.
          fixture_git(
              repository,
              {"-c", "i18n.commitEncoding=ISO-8859-1", "commit", "-q", "--allow-empty", "-m", "x"},
              kBaseTime + 500);
          return repository;
        },
        "Encoded commit messages require CLI"}},
      {{"body line straight after the subject",
        [](const fs::path& root) {
          const fs::path repository = linear_repository(root, 1);
          // Git takes everything up to the first empty line as the subject, so it joins both lines
          // into one.
          commit(repository, "subject\nbody\n", kBaseTime + 500);
          return repository;
        },
        "Noncanonical message formatting requires CLI"}},
      {{"CR LF line ends",
        [](const fs::path& root) {
          const fs::path repository = linear_repository(root, 1);
          commit(repository, "subject\r\n\r\nbody\r\n", kBaseTime + 500);
          return repository;
        },
        "Noncanonical message formatting requires CLI"}},
      {{"subject with leading blanks",
        [](const fs::path& root) {
          const fs::path repository = linear_repository(root, 1);
          commit(repository, "  subject\n", kBaseTime + 500);
          return repository;
        },
        "Noncanonical message formatting requires CLI"}},
  };
}

TEST_F(LibraryHistory, BothRoadsGiveIdenticalPagesOrTheLibraryNamesItsReason) {
  for (const HistoryRow& entry : history_rows()) {
    SCOPED_TRACE(entry.row.name);
    // Each row gets a new directory, because the builders reuse the same folder names.
    TempDir root;
    // Both roads are given the same root names and the same repository, so a difference can come
    // only from the way it is read.
    testing::check_differential_row(entry.row, root.path(), library_road(entry.roots),
                                    git_road(entry.roots));
  }
}

TEST_F(LibraryHistory, ConfigurationEntriesThatSendTheReadToGit) {
  struct Row {
    std::string key;
    std::string value;
    bool refused;
  };
  // UTF-8 is accepted in either case and with or without the hyphen, but "utf_8" is not. For the
  // other refused keys the value does not help: log.mailmap and log.showSignature are refused even
  // when set to false, and an unknown i18n key even with "utf-8".
  const std::vector<Row> rows = {
      {"i18n.commitEncoding", "utf-8", false},
      {"i18n.commitEncoding", "UTF8", false},
      {"i18n.logOutputEncoding", "Utf-8", false},
      {"i18n.logOutputEncoding", "utf_8", true},
      {"i18n.commitEncoding", "latin1", true},
      {"i18n.somethingElse", "utf-8", true},
      {"mailmap.file", "/dev/null", true},
      {"notes.rewriteRef", "refs/notes/commits", true},
      {"log.mailmap", "false", true},
      {"log.showSignature", "false", true},
      {"core.notesRef", "refs/notes/x", true},
      {"extensions.worktreeConfig", "false", true},
      {"color.ui", "always", false},
      {"diff.noprefix", "true", false},
      {"core.logAllRefUpdates", "true", false},
  };
  for (const Row& row : rows) {
    TempDir root;
    // One commit is enough, since this test opens the candidate and never reads a page.
    const fs::path repository = linear_repository(root.path(), 1);
    fixture_git(repository, {"config", row.key, row.value});
    const auto candidate = open_libgit2_history_candidate(repository);
    EXPECT_EQ(!candidate.has_value(), row.refused) << row.key << "=" << row.value;
    if (!candidate) {
      EXPECT_EQ(candidate.error().payload(), "Custom history formatting/configuration requires CLI")
          << row.key;
    }
  }
}

// Each step adds a reason and keeps the earlier ones, so the text returned shows which check comes
// first: GIT_NAMESPACE, then the configuration, then the shallow history.
TEST_F(LibraryHistory, RefusalsAreCheckedInTheirOrder) {
  TempDir root;
  const fs::path source = linear_repository(root.path() / "source", 3);
  fixture_git(root.path(), {"clone", "-q", "--depth=1", "file://" + source.string(), "shallow"});
  const fs::path repository = root.path() / "shallow";
  EXPECT_EQ(open_libgit2_history_candidate(repository).error().payload(),
            "Shallow/grafted/replaced history requires CLI");
  fixture_git(repository, {"config", "notes.displayRef", "refs/notes/x"});
  EXPECT_EQ(open_libgit2_history_candidate(repository).error().payload(),
            "Custom history formatting/configuration requires CLI");
  {
    // Limited to this block, so that the variable does not decide the check of the missing folder
    // that follows.
    testing::ScopedVariable blocker("GIT_NAMESPACE", "elsewhere");
    EXPECT_EQ(open_libgit2_history_candidate(repository).error().payload(),
              "Prototype unavailable with GIT_NAMESPACE; use the Git CLI");
  }
  // A folder that does not exist must give an error result. Its text is not compared.
  EXPECT_FALSE(open_libgit2_history_candidate(root.path() / "missing").has_value());
}

TEST_F(LibraryHistory, Sha256RepositoriesStayWithGit) {
  TempDir root;
  const fs::path repository = init_repository(root.path(), {"--object-format=sha256"});
  commit(repository, "one\n", kBaseTime);
  const auto candidate = open_libgit2_history_candidate(repository);
  // The error is read right after this, which needs a failed result, so the test must stop here
  // otherwise.
  ASSERT_FALSE(candidate.has_value());
  // libgit2 1.5 refuses the extension when it opens; a later one reaches our own check.
  const std::string& why = candidate.error().payload();
  EXPECT_TRUE(why == "Unsupported object format" || why.find("objectformat") != std::string::npos)
      << why;
  // The refusal is limited to the libgit2 reader: the git road still reads the same repository.
  EXPECT_TRUE(
      read_cli_history_records(repository, library_roots_of(repository, {"HEAD"}), 0, 10, {})
          .has_value());
}

TEST_F(LibraryHistory, OrderStrategyFollowsTheWindow) {
  TempDir root;
  const fs::path repository = merged_repository(root.path());
  // Gives the commit at main a second name, so two roots lead to one id. The first rows show that
  // this still counts as linear.
  fixture_git(repository, {"update-ref", "refs/remotes/origin/main", "HEAD"});
  auto candidate = open_libgit2_history_candidate(repository);
  ASSERT_TRUE(candidate.has_value()) << candidate.error().payload();
  const auto same_target =
      library_roots_of(repository, {"refs/heads/main", "refs/remotes/origin/main"});
  struct Row {
    std::string name;
    std::vector<HistoryRoot> roots;
    Window window;
    std::string strategy;
    std::size_t records;
  };
  // The window decides as well as the roots. With one record just d is needed; with two the merge
  // is included, and git supplies the order even though nothing after the merge is asked for.
  // Roots at different commits, here d and t2, choose git even for an empty window, while no roots
  // at all count as linear.
  const std::vector<Row> rows = {
      {"above the merge", same_target, {0, 1}, "libgit2_linear", 1},
      {"merge as the last commit of the window", same_target, {0, 2}, "git_date_order", 2},
      {"empty window", same_target, {0, 0}, "libgit2_linear", 0},
      {"no roots", {}, {0, 10}, "libgit2_linear", 0},
      {"diverging roots",
       library_roots_of(repository, {"refs/heads/main", "refs/heads/topic"}),
       {0, 1},
       "git_date_order",
       1},
      {"diverging roots, empty window",
       library_roots_of(repository, {"refs/heads/main", "refs/heads/topic"}),
       {0, 0},
       "git_date_order",
       0},
  };
  for (const Row& row : rows) {
    const auto page = read_history_page_with_libgit2(*candidate, row.roots, row.window.skip,
                                                     row.window.count, {});
    ASSERT_TRUE(page.has_value()) << row.name << ": " << page.error().payload();
    EXPECT_EQ(page->order_strategy, row.strategy) << row.name;
    EXPECT_EQ(page->records.size(), row.records) << row.name;
  }
}

TEST_F(LibraryHistory, MovedRootIsAReason) {
  TempDir root;
  const fs::path repository = linear_repository(root.path(), 3);
  fixture_git(repository, {"update-ref", "refs/remotes/origin/main", "HEAD"});
  // Taken before the next commit, so the stored id for refs/heads/main is out of date when the
  // page is read. The remote-tracking name does not move, and one changed root is enough for the
  // refusal.
  const auto roots = library_roots_of(repository, {"refs/heads/main", "refs/remotes/origin/main"});
  commit(repository, "moved on\n", kBaseTime + 900);
  auto candidate = open_libgit2_history_candidate(repository);
  ASSERT_TRUE(candidate.has_value()) << candidate.error().payload();
  const auto page = read_history_page_with_libgit2(*candidate, roots, 0, 10, {});
  ASSERT_FALSE(page.has_value());
  EXPECT_EQ(page.error().payload(), "History roots changed during the read");
  // The git road answers for the same outdated roots.
  EXPECT_TRUE(read_cli_history_records(repository, roots, 0, 10, {}).has_value());
}

TEST_F(LibraryHistory, ChoosingWritesOneRecordOnlyWhenAllowed) {
  TempDir data;
  init_app_diagnostics(data.path(), true);
  const auto log = app_diagnostics_log_path();
  ASSERT_TRUE(log.has_value());
  // Reads the log again on each call, so the counts below reflect what has been written up to that
  // point.
  auto records = [&] { return testing::diagnostics_records(*log, "history_read_backend"); };
  // The count taken here is the base for the later ones, so records that are already in the log do
  // not matter.
  const std::size_t before = records().size();

  TempDir root;
  const fs::path repository = linear_repository(root.path(), 2);
  // When the choice is not allowed there is no candidate, and the log must stay as it was.
  EXPECT_FALSE(choose_history_read_backend(repository, false).has_value());
  EXPECT_EQ(records().size(), before);

  EXPECT_TRUE(choose_history_read_backend(repository, true).has_value());
  // Stops the test unless exactly one record was added, because back() below needs a record to
  // look at.
  ASSERT_EQ(records().size(), before + 1);
  // The elapsed time differs from run to run, so the match ends right before its value.
  EXPECT_NE(records().back().find(" history_read_backend backend=libgit2_candidate elapsed_ms="),
            std::string::npos);

  // This setting makes opening fail. The caller again gets no candidate, but because the choice
  // was allowed, the fallback to git is logged as well.
  fixture_git(repository, {"config", "log.mailmap", "false"});
  EXPECT_FALSE(choose_history_read_backend(repository, true).has_value());
  ASSERT_EQ(records().size(), before + 2);
  EXPECT_NE(records().back().find(" history_read_backend backend=cli_fallback elapsed_ms="),
            std::string::npos);
}

}  // namespace
}  // namespace vellumark
