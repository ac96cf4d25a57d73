// The parsers of the verb files, fed what a real git prints for a small repository built here.

#include <gtest/gtest.h>

#include "git_command/git_runner.h"
#include "git_command/git_test_support.h"
#include "git_command/verbs/git_cat_file.h"
#include "git_command/verbs/git_config.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_numstat.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_status.h"
#include "git_command/verbs/git_var.h"

namespace vellumark {
namespace {

using testing::quoted;
using testing::shell;
using testing::TempDir;

// Each test gets a fresh repository with one commit, made by make_repository, and adds whatever
// state its parser needs.
class VerbParsers : public ::testing::Test {
 protected:
  void SetUp() override { testing::make_repository(repo()); }
  std::filesystem::path repo() const { return work_ / "repo"; }
  // The arguments go through a shell, so callers must quote names with blanks themselves. It also
  // lets them chain commands with &&, but the second git then needs its own -C, as several tests
  // below show.
  void git(const std::string& arguments) { shell("git -C " + quoted(repo()) + " " + arguments); }
  // A run that cannot be made is recorded as a failure and yields empty output, so the test goes
  // on to its own assertions. A nonzero exit code is not checked here.
  GitOutput run(const GitRun& run) {
    auto output = run_git(run);
    EXPECT_TRUE(output) << output.error().text();
    return output ? *output : GitOutput{};
  }

  TempDir home_;
  testing::ScopedEnvironment home_variable_{"HOME", home_.path().string()};
  // Git also reads settings from XDG_CONFIG_HOME, so redirecting HOME alone could let the user's
  // own configuration in.
  testing::ScopedEnvironment xdg_variable_{"XDG_CONFIG_HOME", (home_ / ".config").string()};
  TempDir work_;
};

TEST_F(VerbParsers, RemotesComeFromTheConfigurationWithGitsRewritesAndAnyName) {
  git("remote add origin https://example.invalid/o.git");
  // The name holds blanks, text that looks like an option, and no fixed end but the last dot, so
  // splitting at blanks would break it.
  git("config 'remote.with blanks and --upload-pack=touch.url' 'https://example.invalid/a b'");
  git("config remote.forked.url gh:me/forked.git");
  git("config remote.forked.pushurl gh:me/push.git");
  git("config url.https://github.example/.insteadOf gh:");
  git("config remote.mirror.url https://example.invalid/m.git");
  // This rewrite applies to pushes of remotes without a push URL of their own. So origin and
  // mirror are pushed over ssh, while pushonly keeps its https address.
  git("config url.ssh://push.example/.pushInsteadOf https://example.invalid/");
  git("config remote.pushonly.pushurl https://example.invalid/p.git");
  // With a fetch refspec but no URL, this remote is left out of the result.
  git("config remote.nourl.fetch '+refs/heads/*:refs/remotes/nourl/*'");

  auto remotes = read_configured_remotes(repo());
  ASSERT_TRUE(remotes) << remotes.error().text();
  const std::vector<ConfiguredRemote> expected = {
      {"forked", "https://github.example/me/forked.git", "https://github.example/me/push.git"},
      {"mirror", "https://example.invalid/m.git", "ssh://push.example/m.git"},
      {"origin", "https://example.invalid/o.git", "ssh://push.example/o.git"},
      {"pushonly", std::nullopt, "https://example.invalid/p.git"},
      {"with blanks and --upload-pack=touch", "https://example.invalid/a b",
       "ssh://push.example/a b"},
  };
  EXPECT_EQ(*remotes, expected);

  // git's own listing agrees wherever a name has no blank to split it.
  GitOutput listed = run(repository_run(repo(), {"remote", "-v"}));
  for (const ConfiguredRemote& remote : expected) {
    if (remote.name.find(' ') != std::string::npos) continue;
    // pushonly has no fetch URL, so for that remote just the push line is compared.
    if (remote.fetch_url) {
      EXPECT_NE(listed.stdout_bytes.find(remote.name + "\t" + *remote.fetch_url + " (fetch)"),
                std::string::npos)
          << listed.stdout_bytes;
    }
    EXPECT_NE(listed.stdout_bytes.find(remote.name + "\t" + *remote.push_url + " (push)"),
              std::string::npos)
        << listed.stdout_bytes;
  }
}

TEST_F(VerbParsers, ARepositoryWithoutRemotesHasNone) {
  auto remotes = read_configured_remotes(repo());
  ASSERT_TRUE(remotes) << remotes.error().text();
  EXPECT_TRUE(remotes->empty());
}

TEST_F(VerbParsers, NumstatKeepsRenamesBinariesAndPathsWithLineBreaks) {
  // Eight lines of two bytes each; changing the last one later leaves 14 of 16 bytes alike, enough
  // for git to see a rename with one line added and one removed.
  testing::write_file(repo() / "big.txt", "a\nb\nc\nd\ne\nf\ng\nh\n");
  testing::write_file(repo() / "bin.dat", std::string("\0\1\2", 3));
  git("add . && git -C " + quoted(repo()) + " commit -q -m two");
  git("mv big.txt moved.txt");
  testing::write_file(repo() / "moved.txt", "a\nb\nc\nd\ne\nf\ng\nX\n");
  // One byte differs from the committed content, and the NUL in front still makes git count the
  // file as binary.
  testing::write_file(repo() / "bin.dat", std::string("\0\3\2", 3));
  testing::write_file(repo() / "new\nline.txt", "one\ntwo\n");
  git("add -A");
  GitOutput output = run(numstat_run(repo(), true));
  auto records = parse_numstat(output.stdout_bytes);
  ASSERT_TRUE(records);
  // Fields are additions, deletions, path and old path. Git writes the old path of a rename before
  // the new one, so the parser has to swap them.
  const std::vector<NumstatRecord> expected = {
      {"-", "-", "bin.dat", std::nullopt},
      {"1", "1", "moved.txt", "big.txt"},
      {"2", "0", "new\nline.txt", std::nullopt},
  };
  EXPECT_EQ(*records, expected);
  EXPECT_FALSE(parse_numstat(std::string_view("1\tonly-one-tab\0", 14)));
  // The empty path after the second tab announces a rename, which needs two more fields; only one
  // follows.
  EXPECT_FALSE(parse_numstat(std::string_view("1\t2\t\0from\0", 10))) << "a rename lacks its path";
}

TEST_F(VerbParsers, ListedCommitsKeepEachCommitsRecordsApart) {
  git("commit -q --allow-empty -m empty");
  testing::write_file(repo() / "one.txt", "1\n2\n3\n4\n5\n6\n");
  testing::write_file(repo() / "tab\tline\nname", "x\n");
  git("add -A && git -C " + quoted(repo()) + " commit -q -m 'two files'");
  git("mv one.txt moved.txt");
  git("commit -q -m moved");
  // Cuts the 40 hex digits of the id from the output and drops the newline after them.
  auto id = [&](const std::string& name) {
    return run(verify_revision_run(repo(), name, false)).stdout_bytes.substr(0, 40);
  };
  // Neither newest first nor oldest first, so a listing that git had sorted by itself would fail
  // the comparison of ids below.
  const std::vector<std::string> commits = {id("HEAD"), id("HEAD~3"), id("HEAD~2"), id("HEAD~1")};
  GitOutput output = run(listed_commits_run(repo(), commits, true));
  auto listed = parse_listed_commits(output.stdout_bytes);
  ASSERT_TRUE(listed) << output.stdout_bytes;
  ASSERT_EQ(listed->size(), 4u);
  // In the order given; the root commit against the empty tree; the empty commit lists nothing.
  for (std::size_t i = 0; i < commits.size(); ++i) EXPECT_EQ((*listed)[i].id, commits[i]);
  EXPECT_EQ((*listed)[0].subject, "moved");
  EXPECT_EQ((*listed)[0].parents, commits[3]);
  EXPECT_NE((*listed)[0].raw.find("R100"), std::string_view::npos);
  // A rename leaves the path column empty and puts old and new path in fields of their own. The
  // length of 23 counts the NULs, the last one included.
  EXPECT_TRUE((*listed)[0].numstat.ends_with(std::string_view("0\t0\t\0one.txt\0moved.txt\0", 23)));
  EXPECT_EQ((*listed)[1].parents, "");
  EXPECT_NE((*listed)[1].raw.find("file.txt"), std::string_view::npos);
  EXPECT_TRUE((*listed)[2].raw.empty());
  EXPECT_TRUE((*listed)[2].numstat.empty());
  // The tab and the newline belong to the name, so neither may end a field or a record.
  EXPECT_NE((*listed)[3].numstat.find("tab\tline\nname"), std::string_view::npos);

  // Without changes, only the three fields of each.
  GitOutput bare = run(listed_commits_run(repo(), commits, false));
  auto fields = parse_listed_commits(bare.stdout_bytes);
  ASSERT_TRUE(fields);
  ASSERT_EQ(fields->size(), 4u);
  EXPECT_EQ((*fields)[3].subject, "two files");
  EXPECT_TRUE((*fields)[3].raw.empty());

  // Losing just the final byte must already be noticed, as must losing half the output; otherwise
  // a stream that broke off would pass for a shorter list.
  for (std::size_t cut : {std::size_t{1}, output.stdout_bytes.size() / 2}) {
    std::string_view truncated(output.stdout_bytes.data(), output.stdout_bytes.size() - cut);
    EXPECT_FALSE(parse_listed_commits(truncated)) << cut;
  }
  EXPECT_FALSE(parse_listed_commits(std::string_view("not-an-id\0\0subject\0", 19)));
}

TEST_F(VerbParsers, StatusRecordsOfEveryKind) {
  testing::write_file(repo() / ".gitignore", "*.log\n");
  testing::write_file(repo() / "a.log", "ignored\n");
  testing::write_file(repo() / "new file.txt", "untracked\n");
  // Committed so that the ignore file itself does not show up as a fourth record.
  git("add .gitignore && git -C " + quoted(repo()) + " commit -q -m ignore");
  git("mv file.txt renamed.txt");
  GitRun with_ignored = status_run(repo(), StatusFormat::V2);
  with_ignored.arguments.emplace_back("--ignored");
  // Both formats must lead to the same three records, although their lines are laid out
  // differently.
  for (StatusFormat format : {StatusFormat::V2, StatusFormat::V1}) {
    GitRun run_of = status_run(repo(), format);
    run_of.arguments.emplace_back("--ignored");
    GitOutput output = run(run_of);
    auto records = format == StatusFormat::V2 ? parse_status_v2(output.stdout_bytes)
                                              : parse_status_v1(output.stdout_bytes);
    ASSERT_TRUE(records) << records.error().text();
    ASSERT_EQ(records->size(), 3u) << output.stdout_bytes;
    EXPECT_EQ((*records)[0].kind, StatusRecord::Kind::Renamed);
    EXPECT_EQ((*records)[0].path, "renamed.txt");
    // In the NUL-separated formats the new path comes first and the old one follows as a field of
    // its own.
    EXPECT_EQ((*records)[0].original_path, "file.txt");
    EXPECT_EQ((*records)[1].kind, StatusRecord::Kind::Untracked);
    EXPECT_EQ((*records)[1].path, "new file.txt");
    EXPECT_EQ((*records)[2].kind, StatusRecord::Kind::Ignored);
    EXPECT_EQ((*records)[2].path, "a.log");
  }
  EXPECT_FALSE(parse_status_v2(std::string_view("x nonsense\0", 11)));
  // Marked as a rename, but the input ends before the old path.
  EXPECT_FALSE(parse_status_v1(std::string_view("R  only-one-path\0", 17)));
}

TEST_F(VerbParsers, ShortStatusPathsComeLineByLineWithARenameGivingItsOldPath) {
  // Each call takes one entry off the front of listing, and the loop ends when no path is left.
  // The view is passed by value, so the caller's own is not consumed.
  auto paths_of = [](std::string_view listing) {
    std::vector<std::string> paths;
    while (auto path = next_status_path(listing)) paths.emplace_back(*path);
    return paths;
  };
  testing::write_file(repo() / "new file.txt", "untracked\n");
  testing::write_file(repo() / "ä.txt", "untracked\n");
  git("mv file.txt renamed.txt");
  // Git quotes a name with a blank in this format, and the quotes stay.
  EXPECT_EQ(paths_of(run(short_status_run(repo())).stdout_bytes),
            (std::vector<std::string>{"file.txt", "\"new file.txt\"", "ä.txt"}));

  struct Case {
    std::string_view listing;
    std::vector<std::string> paths;
  };
  const std::vector<Case> cases{
      {"?? new.txt\n", {"new.txt"}},
      {"R  old.txt -> new.txt\n", {"old.txt"}},
      {"R  a -> b -> c", {"a"}},
      {" M a.txt\r\nM\n\n M b.txt", {"a.txt", "b.txt"}},  // short lines skipped
      {"?? \"quoted name\"\n", {"\"quoted name\""}},      // nothing unquoted
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(paths_of(c.listing), c.paths) << c.listing;
}

TEST_F(VerbParsers, RecordsSplitTheSameWhateverTheChunksOfTheStream) {
  // Four commits on top of the first one make the five records expected below. The line break in
  // the message shows that only NULs separate fields.
  for (int i = 0; i < 4; ++i) git("commit -q --allow-empty -m 'm" + std::to_string(i) + "\nbody'");
  // Two NULs come from the format and one from -z, which makes three fields per commit. The first
  // commit has no parent, so its middle field is empty but still counts.
  GitOutput output = run(log_run(repo(), {"-z", "--format=%H%x00%P%x00%B"}, {{"HEAD"}}));
  auto split = [&](std::size_t chunk) {
    std::vector<std::vector<std::string>> records;
    // The fields arrive as views and are copied into strings, so the records stay valid after the
    // callback returns.
    NulRecordSplitter splitter(3, [&](std::span<const std::string_view> fields) -> Result<void> {
      records.emplace_back(fields.begin(), fields.end());
      return {};
    });
    std::string_view rest = output.stdout_bytes;
    while (!rest.empty()) {
      EXPECT_TRUE(splitter.take(rest.substr(0, chunk)));
      // substr shortens itself at the end of the text, but remove_prefix must not go past it,
      // hence the min.
      rest.remove_prefix(std::min(chunk, rest.size()));
    }
    EXPECT_TRUE(splitter.ended_cleanly());
    return records;
  };
  auto whole = split(output.stdout_bytes.size());
  ASSERT_EQ(whole.size(), 5u);
  EXPECT_EQ(whole[0][2], "m3\nbody\n");
  // Size 1 puts a boundary after every byte, and 41 ends the first chunk just behind an id of 40
  // digits and its NUL.
  for (std::size_t chunk : {1u, 2u, 7u, 41u}) EXPECT_EQ(split(chunk), whole) << chunk;

  NulRecordSplitter half(3, [](auto) -> Result<void> { return {}; });
  // Two of three fields are no error while more bytes may follow, so take succeeds and the gap
  // shows only when the end is checked.
  ASSERT_TRUE(half.take(std::string_view("a\0b\0", 4)));
  EXPECT_FALSE(half.ended_cleanly()) << "a record cut short";

  std::vector<std::string> lines;
  LineSplitter splitter([&](std::string_view line) -> Result<void> {
    lines.emplace_back(line);
    return {};
  });
  // Each view covers the loop variable and is gone after the call, so the splitter has to keep its
  // own copy of an unfinished line.
  for (char c : std::string_view("one\ntwo\nthree")) ASSERT_TRUE(splitter.take({&c, 1}));
  // The last line has no newline, so it is handed over only here.
  ASSERT_TRUE(splitter.finish());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(VerbParsers, TheFirstBatchObjectWithItsBytes) {
  // Two objects are asked for, so the parser must stop at the size in the first header and not run
  // on into the file.
  GitOutput output = run(batch_run(repo(), "HEAD^{commit}\nHEAD:file.txt\n"));
  auto object = parse_first_batch_object(output.stdout_bytes);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->type, "commit");
  EXPECT_EQ(object->id.size(), 40u);
  EXPECT_TRUE(object->content.starts_with("tree ")) << object->content;
  EXPECT_TRUE(object->content.ends_with("first\n")) << object->content;
  // The header promises 99 bytes and five follow. The next two inputs lack a newline after the
  // header and a numeric size.
  EXPECT_FALSE(parse_first_batch_object("abc commit 99\nshort"));
  EXPECT_FALSE(parse_first_batch_object("no header line"));
  EXPECT_FALSE(parse_first_batch_object("abc commit x\n"));
}

TEST_F(VerbParsers, TheAuthorIdentityOfGitVar) {
  GitOutput output = run(author_identity_run(repo()));
  auto identity = parse_author_identity(output.stdout_bytes);
  ASSERT_TRUE(identity) << output.stdout_bytes;
  EXPECT_EQ(identity->name, "Tester");
  EXPECT_EQ(identity->email, "tester@example.invalid");
  struct Case {
    std::string_view line;
    bool valid;
  };
  // A negative time and a missing final newline are accepted. Refused are an empty name, an empty
  // address, a time that is no number, a zone of two digits, a control character, and the byte
  // 0xff, which cannot occur in UTF-8.
  const Case cases[] = {
      {"A B <a@b> 1700000000 +0100\n", true},  {"A <a@b> -5 -0000", true},
      {"<a@b> 1700000000 +0100", false},       {"A <> 1700000000 +0100", false},
      {"A <a@b> soon +0100", false},           {"A <a@b> 1700000000 +01", false},
      {"A\x01 <a@b> 1700000000 +0100", false}, {"A \xff <a@b> 1700000000 +0100", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_author_identity(c.line).has_value(), c.valid) << c.line;
}

}  // namespace
}  // namespace vellumark
