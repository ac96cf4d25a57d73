/*
 * Pins how git's separator-delimited output becomes reference entries, and how lists of such
 * entries are then sorted and filtered. The record tests join fields with tag_line into lines of
 * the shape split_reference_records takes apart, and hand them to the tag, remote and branch
 * parsers, which each demand a fixed number of fields. The ordering, trunk and history tests skip
 * parsing and build their entries with named. Inputs are strings and entries in memory, so no
 * repository is set up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "references/reference_git_reader.h"
#include "references/reference_listing.h"

namespace vellumark {
namespace {

// The whole text has to be one optional sign followed by digits. Both ends of the 64-bit range
// parse, while 9223372036854775808, one past the top, gives nullopt instead of wrapping or
// clamping. A leading space or a trailing newline is refused too, so a caller has to strip line
// ends first.
TEST(ReferenceIntegers, SignedDecimalsOnly) {
  struct Row {
    std::string text;
    // Comparing optionals checks success and value at once; nullopt marks text that must be
    // refused.
    std::optional<std::int64_t> value;
  };
  for (const Row& row :
       {Row{"42", 42}, Row{"+42", 42}, Row{"-42", -42}, Row{"0", 0},
        Row{"9223372036854775807", INT64_MAX}, Row{"-9223372036854775808", INT64_MIN},
        Row{"9223372036854775808", std::nullopt}, Row{"", std::nullopt}, Row{"+", std::nullopt},
        Row{"-", std::nullopt}, Row{"+-5", std::nullopt}, Row{"--5", std::nullopt},
        Row{" 42", std::nullopt}, Row{"4 2", std::nullopt}, Row{"42\n", std::nullopt},
        Row{"abc", std::nullopt}}) {
    EXPECT_EQ(parse_i64(row.text), row.value) << "'" << row.text << "'";
  }
}

// A plus sign is accepted but a minus is not, and "-1" is reported as a bad digit, not as out of
// range. Empty text has a reason of its own, distinct from a lone sign.
TEST(ReferenceIntegers, CountsAreUnsigned32BitWithFixedTexts) {
  struct Row {
    std::string text;
    std::optional<std::uint32_t> value;
    // Holds just the tail of the message, since the loop puts the fixed prefix before it. It stays
    // empty and unread for rows that parse.
    std::string reason;
  };
  for (const Row& row :
       {Row{"12", 12u, ""}, Row{"+12", 12u, ""}, Row{"0", 0u, ""},
        Row{"4294967295", 4294967295u, ""},
        Row{"", std::nullopt, "cannot parse integer from empty string"},
        Row{"+", std::nullopt, "invalid digit found in string"},
        Row{"-1", std::nullopt, "invalid digit found in string"},
        Row{"1x", std::nullopt, "invalid digit found in string"},
        Row{"4294967296", std::nullopt, "number too large to fit in target type"},
        Row{"99999999999999999999999", std::nullopt, "number too large to fit in target type"}}) {
    Result<std::uint32_t> count = parse_reference_count(row.text);
    // The branches use ASSERT before they dereference the count or take its error, because reading
    // the side that is not there would be invalid.
    if (row.value) {
      ASSERT_TRUE(count.has_value()) << row.text;
      EXPECT_EQ(*count, *row.value);
    } else {
      ASSERT_FALSE(count.has_value()) << row.text;
      EXPECT_EQ(count.error().kind(), AppErrorKind::GitFailed);
      EXPECT_EQ(count.error().payload(), "invalid reference count: " + row.reason);
    }
  }
}

// Each of the three fields is read independently. The email " <ann@x> " loses the outer spaces as
// well as the angle brackets.
TEST(ReferencePersonFields, DatesNamesAndBareEmails) {
  ReferencePersonFields fields = parse_reference_person_fields("1700000000", "Ann", " <ann@x> ");
  EXPECT_EQ(fields.date, 1700000000);
  EXPECT_EQ(fields.name, "Ann");
  EXPECT_EQ(fields.email, "ann@x");
  // Repeated brackets all go, so "<<a@b>>" gives a@b.
  EXPECT_EQ(parse_reference_person_fields("-5", " ", "<<a@b>>").email, "a@b");
  // A name is not trimmed: one space stays a name, and only an empty one becomes null.
  EXPECT_EQ(parse_reference_person_fields("-5", " ", "<<a@b>>").name, " ");
  EXPECT_EQ(parse_reference_person_fields("-5", "", "").date, -5);
  // A date that is no number, an empty name and brackets around nothing each give null. None of
  // them is an error, so one odd field cannot fail a whole record.
  ReferencePersonFields empty = parse_reference_person_fields("soon", "", "<>");
  EXPECT_FALSE(empty.date);
  EXPECT_FALSE(empty.name);
  EXPECT_FALSE(empty.email);
}

// Two fields are asked for. "b\r" loses its carriage return, the blank line gives no record, and
// "c" followed by a bare separator gives an empty second field.
TEST(ReferenceRecords, SplitsAtTheUnitSeparatorAndRejectsOtherWidths) {
  // The literals are broken after \x1f because a hex escape swallows every hex digit that follows:
  // written in one piece, the b would become part of the escape.
  auto records = split_reference_records(
      "a\x1f"
      "b\r\n\n"
      "c\x1f\n",
      2);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  // The fields are string_view values that own no text, so the text behind them must outlive the
  // records. A literal does.
  EXPECT_EQ((*records)[0], (std::vector<std::string_view>{"a", "b"}));
  EXPECT_EQ((*records)[1], (std::vector<std::string_view>{"c", ""}));
  // Three fields where two are asked for, then one where two are asked for: both fail instead of
  // being cut or padded.
  EXPECT_FALSE(
      split_reference_records("a\x1f"
                              "b\x1f"
                              "c",
                              2));
  EXPECT_FALSE(split_reference_records("a", 2));
  // Empty input is a success with no records, whatever width is asked for.
  EXPECT_TRUE(split_reference_records("", 7)->empty());
}

// The separator goes before each field but the first, so empty fields at the end still count
// toward the width: {"c", ""} becomes c, a separator and a newline. The remote and branch tests
// use it as well.
std::string tag_line(std::vector<std::string> fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\x1f';
    line += fields[i];
  }
  return line + "\n";
}

TEST(TagRecords, AnnotatedTagsSpeakForThemselvesLightweightOnesThroughTheirCommit) {
  // A tag record has eleven fields: full name, short name, target, peeled target, object type,
  // then date, name and email of the tagger, then the same three of the commit. An annotated tag
  // normally fills the first triple and a lightweight one the second.
  std::string output = tag_line({"refs/tags/v2", "v2", "t0", "c3", "tag", "200", "Tagger",
                                 "<tagger@x>", "", "", ""}) +
                       tag_line({"refs/tags/light", "light", "c2", "", "commit", "", "", "", "100",
                                 "Committer", "<committer@x>"}) +
                       // A field that one side lacks is taken from the other, field by field.
                       tag_line({"refs/tags/mixed", "mixed", "t1", "", "tag", "", "",
                                 "<only@tagger>", "300", "Committer", ""});
  // With an empty remote map, dates and authors can come from the record alone.
  auto tags = parse_tag_reference_records(output, {});
  ASSERT_TRUE(tags) << tags.error().text();
  ASSERT_EQ(tags->size(), 3u);
  const ReferenceEntry& annotated = (*tags)[0];
  EXPECT_EQ(annotated.kind, ReferenceKind::tag);
  EXPECT_EQ(annotated.target, "t0");
  EXPECT_EQ(annotated.peeled_target, "c3");
  EXPECT_EQ(annotated.tag_created_at, 200);
  EXPECT_EQ(annotated.tag_author_name, "Tagger");
  EXPECT_EQ(annotated.tag_author_email, "tagger@x");
  EXPECT_TRUE(annotated.local);
  // Upstream and the head fields belong to branch entries, so a tag record leaves them null.
  EXPECT_FALSE(annotated.upstream || annotated.head_authored_at || annotated.head_author_name);

  // The tagger triple is empty here, so 100 and the committer's name and email fill the tag
  // fields. The target is already the commit, and there is nothing to peel.
  const ReferenceEntry& light = (*tags)[1];
  EXPECT_FALSE(light.peeled_target);
  EXPECT_EQ(light.tag_created_at, 100);
  EXPECT_EQ(light.tag_author_name, "Committer");
  EXPECT_EQ(light.tag_author_email, "committer@x");

  const ReferenceEntry& mixed = (*tags)[2];
  EXPECT_FALSE(mixed.peeled_target);  // an annotated tag whose peeled field is empty
  EXPECT_EQ(mixed.tag_created_at, 300);
  EXPECT_EQ(mixed.tag_author_name, "Committer");
  EXPECT_EQ(mixed.tag_author_email, "only@tagger");
}

// A remote record counts when its commit equals the peeled target, or the target when there is
// none. For v1 that is c1 and not the tag object t1; for v2 it is c2.
TEST(TagRecords, RemoteRecordsAtTheSameCommitNameTheRemotesAndOriginGivesTheMetadata) {
  std::string output =
      tag_line({"refs/tags/v1", "v1", "t1", "c1", "tag", "10", "Local", "<l@x>", "", "", ""}) +
      tag_line({"refs/tags/v2", "v2", "c2", "", "commit", "", "", "", "20", "C", "<c@x>"}) +
      tag_line({"refs/tags/v3", "v3", "c3", "", "commit", "", "", "", "30", "C", "<c@x>"});
  // Keyed by the short tag name. Each record holds the remote's name, the commit, and then date,
  // author name and email, which may be null.
  RemoteTagsMap remote;
  remote["v1"] = {{"fork", "c1", 11, "Fork", "f@x"},
                  {"elsewhere", "other", 12, "Other", "o@x"},
                  {"origin", "c1", 13, std::nullopt, std::nullopt},
                  {"origin", "c1", 14, "Second", "s@x"}};
  remote["v2"] = {{"fork", "c2", std::nullopt, std::nullopt, std::nullopt},
                  {"mirror", "c2", 21, "Mirror", "m@x"}};
  remote["v3"] = {{"fork", "other", 31, "Fork", "f@x"}};
  auto tags = parse_tag_reference_records(output, remote);
  ASSERT_TRUE(tags);
  ASSERT_EQ(tags->size(), 3u);
  // Names are added once per matching record in list order, so two origin records give origin
  // twice. The record from elsewhere is skipped because it sits at another commit.
  EXPECT_EQ((*tags)[0].remote_names, (std::vector<std::string>{"fork", "origin", "origin"}));
  // The first origin record with metadata wins, and what it lacks becomes null.
  EXPECT_EQ((*tags)[0].tag_created_at, 13);
  // Date, name and email are replaced together: the local name and address do not survive next to
  // origin's 13. This differs from the field-by-field choice between tagger and committer.
  EXPECT_FALSE((*tags)[0].tag_author_name);
  EXPECT_FALSE((*tags)[0].tag_author_email);
  // Without origin the first record that carries metadata is chosen.
  EXPECT_EQ((*tags)[1].remote_names, (std::vector<std::string>{"fork", "mirror"}));
  // The fork record comes first but carries no date, name or email, so mirror's 21 replaces the
  // commit's own 20.
  EXPECT_EQ((*tags)[1].tag_created_at, 21);
  EXPECT_EQ((*tags)[1].tag_author_name, "Mirror");
  // A remote tag at another commit changes nothing.
  EXPECT_TRUE((*tags)[2].remote_names.empty());
  // The fork's 31 is ignored since its commit is not c3, and the commit's 30 stays.
  EXPECT_EQ((*tags)[2].tag_created_at, 30);
}

// The first line is valid and the second has three fields instead of eleven. No partial list comes
// back, so a caller cannot mistake half the tags for all of them.
TEST(TagRecords, AnyOtherWidthFailsTheWholeRead) {
  std::string output =
      tag_line({"refs/tags/v1", "v1", "c1", "", "commit", "", "", "", "1", "C", "<c@x>"}) +
      tag_line({"refs/tags/v2", "v2", "c2"});
  auto tags = parse_tag_reference_records(output, {});
  ASSERT_FALSE(tags);
  EXPECT_EQ(tags.error().kind(), AppErrorKind::GitFailed);
  EXPECT_EQ(tags.error().payload(), "unexpected tag reference output");
}

// A remote record has seven fields, the last being the name a symbolic reference points to. A
// non-empty one drops the record: origin/HEAD is only another name for origin/main, and both would
// show the same commit twice.
TEST(RemoteRecords, SymbolicNamesAreLeftOutAndEveryOtherWidthFails) {
  std::string output =
      tag_line({"refs/remotes/origin/HEAD", "origin/HEAD", "c1", "1", "A", "<a@x>",
                "refs/remotes/origin/main"}) +
      tag_line({"refs/remotes/origin/main", "origin/main", "c1", "100", "Ann", " <ann@x> ", ""});
  auto remotes = parse_remote_reference_records(output);
  ASSERT_TRUE(remotes) << remotes.error().text();
  ASSERT_EQ(remotes->size(), 1u);
  const ReferenceEntry& main = (*remotes)[0];
  EXPECT_EQ(main.kind, ReferenceKind::remote);
  // The parser has to clear this flag, which a default entry carries as true.
  EXPECT_FALSE(main.local);
  EXPECT_EQ(main.display_name, "origin/main");
  EXPECT_EQ(main.head_authored_at, 100);
  EXPECT_EQ(main.head_author_email, "ann@x");

  // Two fields instead of seven fail with a text that names the kind of record, so the three
  // parsers can be told apart by their errors.
  auto narrow = parse_remote_reference_records(tag_line({"refs/remotes/o/x", "o/x"}));
  ASSERT_FALSE(narrow);
  EXPECT_EQ(narrow.error().payload(), "unexpected remote reference output");
}

TEST(BranchRecords, UpstreamNamedButNotCountedAndEveryBranchMapped) {
  // A branch record has seven fields: full name, short name, target, upstream, then date, name and
  // email of the head commit.
  std::string output = tag_line({"refs/heads/main", "main", "c1", "origin/main", "5", "B", ""}) +
                       tag_line({"refs/heads/topic", "topic", "c2", "", "", "", "<t@x>"});
  // Passed by reference and added to by the parser. It maps short names to commits and already
  // holds the remote branch, so both sides of an upstream pair can be looked up in it afterwards.
  std::unordered_map<std::string, std::string> targets = {{"origin/main", "c0"}};
  auto branches = parse_local_branch_records(output, targets);
  ASSERT_TRUE(branches) << branches.error().text();
  ASSERT_EQ(branches->size(), 2u);
  EXPECT_EQ((*branches)[0].upstream, "origin/main");
  EXPECT_EQ((*branches)[0].ahead, 0u);  // the counts need rev-list, left to the reader
  EXPECT_EQ((*branches)[0].head_authored_at, 5);
  // An empty upstream field becomes null, not an empty name.
  EXPECT_FALSE((*branches)[1].upstream);
  EXPECT_EQ((*branches)[1].head_author_email, "t@x");
  // The entry that was there before is kept, and both local branches are added under their short
  // names.
  EXPECT_EQ(targets, (std::unordered_map<std::string, std::string>{
                         {"origin/main", "c0"}, {"main", "c1"}, {"topic", "c2"}}));

  // Two good records followed by one of eight fields: too many fields fail the read just as too
  // few do.
  auto wide = parse_local_branch_records(
      output + tag_line({"a", "b", "c", "d", "e", "f", "g", "h"}), targets);
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error().payload(), "unexpected branch reference output");
}

// The target is set to the full name, which makes it unique per entry, so a set of targets tells
// which entries were picked. A test that needs a shared commit overwrites it.
ReferenceEntry named(ReferenceKind kind, std::string full_name, std::string display_name) {
  ReferenceEntry entry;
  entry.kind = kind;
  entry.full_name = std::move(full_name);
  entry.display_name = std::move(display_name);
  entry.target = entry.full_name;
  return entry;
}

// Branches come before remotes and remotes before tags, whatever their names. Among branches, Same
// precedes sam because S is 0x53 and s is 0x73, and sam precedes same as its prefix. The last
// branch starts with byte 0xc3, above z at 0x7a, so bytes must compare as unsigned; signed ones
// would put it first.
TEST(ReferenceListingOrder, KindFirstThenDisplayNameByteByByte) {
  std::vector<ReferenceEntry> references = {
      named(ReferenceKind::tag, "refs/tags/same", "same"),
      named(ReferenceKind::remote, "refs/remotes/same", "same"),
      named(ReferenceKind::branch, "refs/heads/zeta", "zeta"),
      named(ReferenceKind::branch, "refs/heads/\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"),
      named(ReferenceKind::branch, "refs/heads/same", "same"),
      named(ReferenceKind::branch, "refs/heads/Same", "Same"),
      named(ReferenceKind::branch, "refs/heads/sam", "sam"),
  };
  sort_references_for_listing(references);
  std::vector<std::string> order;
  order.reserve(references.size());
  for (const ReferenceEntry& entry : references) order.push_back(entry.full_name);
  EXPECT_EQ(order, (std::vector<std::string>{"refs/heads/Same", "refs/heads/sam", "refs/heads/same",
                                             "refs/heads/zeta", "refs/heads/\xc3\xa9t\xc3\xa9",
                                             "refs/remotes/same", "refs/tags/same"}));
}

// The whole branch name must match, with case. A remote entry is compared without its remote:
// origin/main counts as main, but origin/release/master leaves release/master and fails. A local
// team/main keeps its prefix and fails too, as do mainline and Main.
TEST(TrunkReferences, BranchNamesNotDisplayNamesAndNeverTags) {
  std::vector<ReferenceEntry> references = {
      named(ReferenceKind::branch, "refs/heads/develop", "develop"),
      named(ReferenceKind::branch, "refs/heads/mainline", "mainline"),
      named(ReferenceKind::branch, "refs/heads/team/main", "team/main"),
      named(ReferenceKind::remote, "refs/remotes/origin/main", "origin/main"),
      named(ReferenceKind::remote, "refs/remotes/upstream/test", "upstream/test"),
      named(ReferenceKind::remote, "refs/remotes/origin/release/master", "origin/release/master"),
      named(ReferenceKind::branch, "refs/heads/Main", "Main"),
      named(ReferenceKind::tag, "refs/tags/main", "main"),
  };
  std::vector<std::string> trunks;
  for (const ReferenceEntry& entry : collect_trunk_branch_references(references)) {
    trunks.push_back(entry.full_name);
  }
  EXPECT_EQ(trunks, (std::vector<std::string>{"refs/heads/develop", "refs/remotes/origin/main",
                                              "refs/remotes/upstream/test"}));
  // This overload adds to the caller's set without clearing it, so "already" survives. It collects
  // targets, which equal the full names here.
  std::unordered_set<std::string> targets = {"already"};
  collect_trunk_branch_references(references, targets);
  EXPECT_EQ(targets, (std::unordered_set<std::string>{"already", "refs/heads/develop",
                                                      "refs/remotes/origin/main",
                                                      "refs/remotes/upstream/test"}));
}

TEST(HistoryReferences, LocationFirstThenFocusCommitIdsOrPinnedBranches) {
  std::vector<ReferenceEntry> references = {
      named(ReferenceKind::branch, "refs/heads/main", "main"),
      named(ReferenceKind::branch, "refs/heads/pinned", "pinned"),
      named(ReferenceKind::branch, "refs/heads/other", "other"),
      named(ReferenceKind::remote, "refs/remotes/origin/main", "origin/main"),
      named(ReferenceKind::tag, "refs/tags/tip", "tip"),
  };
  // The branch other and the tag tip now share one commit, which is in the set of tips, so the
  // test can tell what that set does for each kind.
  references[2].target = "author-tip";
  references[4].target = "author-tip";
  std::unordered_set<std::string> tips = {"author-tip"};
  // A remote's display name is put among the pinned names on purpose, to show that it has no
  // effect.
  std::unordered_set<std::string> pinned = {"pinned", "origin/main"};
  // The index is always built, but a null pointer is passed when with_index is false, which is how
  // a caller says that it has none.
  auto kept_names = [&](std::string_view query, bool with_index) {
    ParsedReferenceFilter filter = parse_reference_filter(query);
    ReferenceFilterIndex index = index_references_for_filter(references);
    std::vector<std::string> names;
    for (const ReferenceEntry& entry : filter_history_references(
             references, with_index ? &index : nullptr, filter, tips, pinned)) {
      names.push_back(entry.display_name);
    }
    return names;
  };
  // main and origin/main match the focus term, pinned is kept by its name, and other is kept
  // because its target is a tip.
  EXPECT_EQ(kept_names("~branch:main", false),
            (std::vector<std::string>{"main", "pinned", "other", "origin/main"}));
  // Without a focus term neither main nor origin/main is kept. The tag tip is not kept either,
  // though it sits at the same commit as other.
  EXPECT_EQ(kept_names("", false), (std::vector<std::string>{"pinned", "other"}));
  // Only local branches count as pinned, and only the location terms filter with an index.
  EXPECT_EQ(kept_names("~branch:main at:origin", true), (std::vector<std::string>{"origin/main"}));
  // Without an index the location term drops nothing, and the answer equals that of the first
  // query. With one, it removes even pinned and other, which would otherwise be kept.
  EXPECT_EQ(kept_names("~branch:main at:origin", false),
            (std::vector<std::string>{"main", "pinned", "other", "origin/main"}));
}

}  // namespace
}  // namespace vellumark
