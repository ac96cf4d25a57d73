/*
 * Checks the path of a commit's metadata from raw text to typed values: a record is split into
 * fourteen fields at its NULs, and the fields are then decoded. Timestamps, the parent choice and
 * optional text are also tested alone, on tables of inputs. The later tests read from a real
 * repository, where a flag either keeps the read to git or lets it take another road, and both
 * must give equal records.
 */
#include "history/inspection/commit_metadata.h"

#include <limits>

#include "git_command/git_runner.h"
#include "history/inspection/inspection_fixture.h"

namespace vellumark {
namespace {

using namespace std::string_literals;

// Builds fourteen fields with thirteen NULs, five before the author time and eight after it, so
// the body comes last and may hold NULs of its own. In \0006 the escape takes three octal digits,
// giving a NUL and then the character 6; \06 would be a single byte.
std::string record_with(std::string_view body, std::string_view author_time = "5") {
  std::string record = "id\0short\0p1 p2\0An\0a@x\0"s;
  record.append(author_time);
  record += "\0Cn\0c@x\0006\0Subject\0N\0\0\0"s;
  record.append(body);
  return record;
}

TEST(CommitMetadataRecord, SplitsAtTheFirstThirteenNulsOnly) {
  std::string record = record_with("body\0with nul\n"s);
  auto fields = split_commit_metadata(record);
  ASSERT_TRUE(fields);
  EXPECT_EQ((*fields)[0], "id");
  EXPECT_EQ((*fields)[13], "body\0with nul\n"s);
  auto decoded = decode_commit_metadata(*fields);
  ASSERT_TRUE(decoded) << decoded.error().text();
  EXPECT_EQ(decoded->body, "body\0with nul"s);
  EXPECT_EQ(decoded->parents, (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(decoded->signature_status, "N");
  EXPECT_FALSE(decoded->signer);
  EXPECT_FALSE(decoded->signing_key);

  // Thirteen letters have twelve NULs between them, one short of what a split needs. One more NUL
  // leaves an empty fourteenth field, which is accepted.
  std::string short_record = "a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l\0m"s;
  auto too_short = split_commit_metadata(short_record);
  ASSERT_FALSE(too_short);
  EXPECT_EQ(too_short.error().text(), "Git failed: unexpected commit metadata output");
  EXPECT_TRUE(split_commit_metadata(short_record + '\0'));
}

TEST(CommitMetadataRecord, TextFieldsLoseOnlyLeadingLineFeedsAndBodiesTrailingSpace) {
  // The parents field is empty here. The carriage return after An and the space and tab before
  // Subject must survive, while the body also loses its trailing blanks, the no-break space among
  // them.
  std::string record =
      "id\0short\0\0\n\nAn\r\0\na@x\0005\0Cn\0c@x\0006\0\n \tSubject\0N\0\0\0"s
      "\n\n  body line\n\nsecond\n\n \u00a0\n"s;
  auto decoded = decode_commit_metadata(split_commit_metadata(record).value());
  ASSERT_TRUE(decoded) << decoded.error().text();
  EXPECT_EQ(decoded->author.name, "An\r");
  EXPECT_EQ(decoded->author.email, "a@x");
  EXPECT_EQ(decoded->subject, " \tSubject");
  EXPECT_EQ(decoded->body, "  body line\n\nsecond");
  EXPECT_TRUE(decoded->parents.empty());
}

TEST(CommitMetadataRecord, InvalidUtf8BecomesReplacementCharacters) {
  // \xff can never occur in UTF-8, and \xc3 opens a two-byte sequence that the field's end cuts
  // off. Each becomes one U+FFFD, and the text around it stays.
  std::string record = "id\0short\0\0Na\xffme\0a@x\0005\0Cn\0c@x\0006\0Sub\xc3\0N\0\0\0b\xfe"s;
  auto decoded = decode_commit_metadata(split_commit_metadata(record).value());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->author.name, "Na\uFFFDme");
  EXPECT_EQ(decoded->subject, "Sub\uFFFD");
  EXPECT_EQ(decoded->body, "b\uFFFD");
}

TEST(CommitTimestamp, AcceptsASignedDecimalAndShowsNoneOrTooLargeAtZero) {
  const std::vector<std::pair<std::string, std::int64_t>> good = {
      {"0", 0},
      {"-5", -5},
      {"+5", 5},
      {"\n\n1700000000", 1700000000},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      // git prints no time for a date before 1970, and a date past 64 bits as it stands: git
      // shows both at 0, and so do the details.
      {"", 0},
      {"99999999999999999999", 0},
      {"9223372036854775808", 0},
  };
  for (const auto& [text, value] : good) {
    auto parsed = parse_commit_timestamp(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(*parsed, value) << text;
  }
  // Line feeds may come before the number but not after it. A lone or second sign, spaces, hex,
  // exponents and digits outside ASCII are errors, unlike a plain decimal that is merely too
  // large.
  for (std::string text : {"-", "+", " 5", "5 ", "5\n", "0x10", "1e3", "+-5", "٣"}) {
    auto parsed = parse_commit_timestamp(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().text(), "Git failed: invalid commit timestamp") << text;
  }
}

TEST(CommitParentChoice, FirstParentUnlessAnExactParentIsAsked) {
  std::vector<std::string> parents = {"aaaaaaa111", "bbbbbbb222"};
  EXPECT_EQ(select_commit_parent(parents, std::nullopt).value(), "aaaaaaa111");
  EXPECT_EQ(select_commit_parent(parents, "bbbbbbb222").value(), "bbbbbbb222");
  // A root commit with no parent asked for is a success that holds no value, not an error.
  EXPECT_EQ(select_commit_parent({}, std::nullopt).value(), std::nullopt);
  // The asked id must equal a parent's id in full, so a prefix or another letter case fails. An
  // empty string fails too: it is not the same as asking for none.
  for (std::optional<std::string> asked :
       {std::optional<std::string>("bbbbbbb"), std::optional<std::string>("BBBBBBB222"),
        std::optional<std::string>("")}) {
    auto chosen = select_commit_parent(parents, asked);
    ASSERT_FALSE(chosen) << *asked;
    EXPECT_EQ(chosen.error().text(), "Git failed: selected parent is not a parent of the commit");
  }
  EXPECT_FALSE(select_commit_parent({}, "aaaaaaa111"));
}

TEST(OptionalText, EmptyAfterDecodingIsNone) {
  EXPECT_EQ(optional_text(""), std::nullopt);
  EXPECT_EQ(optional_text("\n\n"), std::nullopt);
  EXPECT_EQ(optional_text("\nkey"), "key");
  EXPECT_EQ(optional_text(" "), " ");
}

class CommitMetadataRead : public testing::InspectionFixture {};

TEST_F(CommitMetadataRead, RefusesOptionsAndReportsGitsError) {
  commit("root");
  auto option = read_commit_metadata(repo(), "--output=evil");
  ASSERT_FALSE(option);
  EXPECT_EQ(option.error().kind(), AppErrorKind::GitFailed);
  EXPECT_FALSE(std::filesystem::exists(repo() / "evil"));
  auto unknown = read_commit_metadata(repo(), "nonexistent");
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().payload().find("nonexistent"), std::string::npos);
  EXPECT_FALSE(unknown.error().payload().ends_with("\n"));
}

// git starts no signature program for an unsigned commit, so its record needs no pins read;
// a commit with a signature header gets them on either road.
TEST_F(CommitMetadataRead, BothRoadsGiveOneRecordAndOnlyASignedCommitReadsThePins) {
  std::string plain = commit("plain\n\nbody\n", {{"a.txt", "a\n"}});
  // The signed commit is written by hand as a raw object, so no signing key is needed. Signature
  // lines after the first begin with a space, which marks them as part of the gpgsig header.
  std::string object = "tree " + rev_parse("HEAD^{tree}") + "\nparent " + plain +
                       "\nauthor A <a@example.invalid> 1704164645 +0000"
                       "\ncommitter A <a@example.invalid> 1704164645 +0000"
                       "\ngpgsig -----BEGIN PGP SIGNATURE-----\n \n iQEzBAABCAAdFiEE\n "
                       "-----END PGP SIGNATURE-----\n\nsigned\n";
  testing::write_file(repo() / ".git" / "signed-object", object);
  std::string signed_id =
      git({"hash-object", "-t", "commit", "-w", (repo() / ".git" / "signed-object").string()});
  signed_id.pop_back();

  struct Case {
    std::string revision;
    bool reads_pins;
  };
  // hash-object stores the commit but moves no branch, so HEAD still names the plain commit. The
  // third row differs from the first only in how it names that commit, yet is expected to cost as
  // many runs as the git road.
  for (const Case& read : {Case{plain, false}, Case{signed_id, true}, Case{"HEAD", true}}) {
    // The counter keeps running, so each road's cost is the difference around its own call.
    std::uint64_t before = git_runs_started();
    auto by_git = read_commit_metadata(repo(), read.revision, false);
    std::uint64_t git_road_runs = git_runs_started() - before;
    before = git_runs_started();
    auto either = read_commit_metadata(repo(), read.revision, true);
    std::uint64_t either_road_runs = git_runs_started() - before;
    ASSERT_TRUE(by_git) << by_git.error().text();
    ASSERT_TRUE(either) << either.error().text();
    EXPECT_EQ(*either, *by_git) << read.revision;
    if (read.reads_pins)
      EXPECT_EQ(either_road_runs, git_road_runs) << read.revision;
    else
      EXPECT_EQ(either_road_runs, 1u) << read.revision;
  }
}

TEST_F(CommitMetadataRead, ARejectedGpgFormatStillGivesTheRecordWithoutSignature) {
  std::string id =
      commit("subject line\nstill subject\n\nbody one\n\nbody two\n\n", {{"a.txt", "a\n"}});
  std::string good = read_commit_metadata(repo(), "HEAD").value();
  configure("gpg.format", "no-such-format");
  auto record = read_commit_metadata(repo(), "HEAD");
  ASSERT_TRUE(record) << record.error().text();
  auto fields = split_commit_metadata(*record).value();
  auto good_fields = split_commit_metadata(good).value();
  // Fields 10 to 12 hold the signature status, signer and key and are checked apart; the others
  // must equal those read before the setting was changed.
  for (std::size_t index : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 13u}) {
    EXPECT_EQ(fields[index], good_fields[index]) << "field " << index;
  }
  EXPECT_EQ(good_fields[10], "N");
  EXPECT_EQ(fields[10], "");
  EXPECT_EQ(fields[11], "");
  EXPECT_EQ(fields[12], "");
  EXPECT_EQ(fields[0], id);
}

}  // namespace
}  // namespace vellumark
