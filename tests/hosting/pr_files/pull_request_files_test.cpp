/*
 * Runs the changed-file query and its per-entry parser against a scripted gh and checks paging,
 * revision checks, patch limits and the written JSON. Small helpers build replies in GitHub's
 * shape; the fixture's answer scripts the pull request record and its pages, and files runs the
 * query. A successful query reads the record, then the pages, then the record again, so answer
 * must come before files and can make the two record reads differ. The last two tests skip gh and
 * hand single entries to the parser with their own byte budget.
 */
#include "hosting/pr_files/pull_request_files.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "hosting/hosting_test_support.h"
#include "hosting/json_edits.h"
#include "hosting/pr_files/pull_request_files_records.h"

namespace vellumark::testing {
namespace {

using Json = nlohmann::json;
using hosting::PullRequestFile;
using hosting::PullRequestFilesPage;

const std::string kFilesHead(40, 'c');
const std::string kBase(40, 'b');
const std::vector<std::string> kRecord{"api", "repos/octo/hello/pulls/7"};
const std::string kFilesChanged =
    "The pull request changed while loading its files. Refresh its details and try again.";
const std::string kComparisonChanged =
    "The pull request comparison changed while loading. Refresh its details and try again.";
// Given both for a patch over the file limit and for one that no longer fits what is left of the
// shared budget.
const std::string kPatchOverLimit =
    "This patch exceeds the in-app preview limit. Open GitHub to review it.";

std::vector<std::string> page_call(int page) {
  return {"api", "repos/octo/hello/pulls/7/files?per_page=100&page=" + std::to_string(page)};
}

// `changed` is what GitHub claims and is independent of what the pages hold; tests set the two
// apart on purpose, such as 120 claimed against 100 listed.
Json pull_request_with_files(std::uint64_t changed, const std::string& head = kFilesHead,
                             const std::string& base = kBase) {
  return {{"number", 7},
          {"html_url", "https://github.com/octo/hello/pull/7"},
          {"head", {{"sha", head}}},
          {"base", {{"sha", base}}},
          {"changed_files", changed}};
}

// A one-line addition whose patch text is exactly `size` bytes.
std::string patch_of_size(std::size_t size) {
  // The header takes 15 bytes and the closing newline one, so size 150 gets 134 x's. A size below
  // 16 would wrap the unsigned subtraction and ask for an enormous string.
  const std::string header = "@@ -0,0 +1 @@\n+";
  return header + std::string(size - header.size() - 1, 'x') + "\n";
}

// The default counts agree with the default patch. A caller with another patch must pass matching
// counts, or patchComplete comes out false, as the "shortened.txt" entry shows.
Json entry(const std::string& path, std::optional<std::string> patch = "@@ -1 +1 @@\n-a\n+b\n",
           std::uint64_t additions = 1, std::uint64_t deletions = 1) {
  Json file = {{"filename", path},
               {"status", "modified"},
               {"additions", additions},
               {"deletions", deletions}};
  if (patch) file["patch"] = *patch;
  return file;
}

// Paths carry the running number: page_of(0, 100) ends at src/f99.c and page_of(100, 50) starts at
// src/f100.c. Adjacent ranges thus never repeat a path, which the query would reject as a
// duplicate.
Json page_of(std::size_t first, std::size_t count) {
  Json page = Json::array();
  for (std::size_t i = first; i < first + count; ++i)
    page.push_back(entry("src/f" + std::to_string(i) + ".c"));
  return page;
}

class PullRequestFilesTest : public WithStandInGh {
 protected:
  // The record answers the same both times unless `second` differs.
  void answer(const Json& first, const std::vector<Json>& pages,
              const std::optional<Json>& second = std::nullopt) {
    // Replies outlast a single call, so a loop of cases must drop the previous case's pages first.
    gh_.clear_responses();
    // The one-use reply is set before the lasting one, so the first read gets `first` and later
    // reads fall through to `second`.
    if (second) gh_.respond(kRecord, GhResponse().out(first.dump()).only(1));
    gh_.respond_json(kRecord, (second ? *second : first).dump());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      gh_.respond_json(page_call(static_cast<int>(i) + 1), pages[i].dump());
    }
  }
  hosting::GhResult<PullRequestFilesPage> files(const hosting::PagingClock& clock = {},
                                                const std::string& head = kFilesHead) {
    return hosting::query_hosting_pr_files_work("octo/hello", 7, head, clock);
  }
  std::vector<std::vector<std::string>> pages_read() const {
    std::vector<std::vector<std::string>> read;
    for (const auto& argv : gh_.argvs()) {
      // Everything but the record read counts as a page, so a stray call of another kind would
      // also upset the expected counts.
      if (argv != kRecord) read.push_back(argv);
    }
    return read;
  }
};

TEST_F(PullRequestFilesTest, PagesAreReadUntilTheCountIsReached) {
  struct Case {
    std::string name;
    std::uint64_t changed;
    std::vector<Json> pages;
    std::size_t pages_read;
    std::size_t files;
    bool complete;
  };
  // The first two cases script one page more than is needed, so a query that read past the count
  // would be noticed. In the last, 100 files listed of 120 counted is still a success, with
  // complete false.
  const std::vector<Case> cases{
      {"no changed files", 0, {page_of(0, 1)}, 0, 0, true},
      {"exactly one full page", 100, {page_of(0, 100), page_of(100, 1)}, 1, 100, true},
      {"a full page below the count", 150, {page_of(0, 100), page_of(100, 50)}, 2, 150, true},
      // GitHub lists fewer than it counts: the empty page ends paging.
      {"an empty page", 120, {page_of(0, 100), Json::array()}, 2, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(pull_request_with_files(c.changed), c.pages);
    // The call log would otherwise add up over the cases and break the exact counts.
    gh_.clear_calls();
    auto read = files();
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(pages_read().size(), c.pages_read);
    EXPECT_EQ(read->files.size(), c.files);
    EXPECT_EQ(read->totalCount, c.changed);
    EXPECT_EQ(read->complete, c.complete);
    // The record is read before and after the pages.
    EXPECT_EQ(std::ranges::count(gh_.argvs(), kRecord), 2);
  }
}

// Thirty pages of 100 make 3,000 files, short of the 3,500 counted, so the list is cut and marked
// incomplete instead of failing. All 35 pages are scripted, so that only the query's own page cap
// can end the paging.
TEST_F(PullRequestFilesTest, ThirtyFivePagesOfFilesStopAfterThirty) {
  std::vector<Json> pages;
  pages.reserve(35);
  for (std::size_t page = 0; page < 35; ++page) pages.push_back(page_of(page * 100, 100));
  answer(pull_request_with_files(3'500), pages);
  auto read = files();
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->files.size(), 3'000U);
  EXPECT_EQ(read->totalCount, 3'500U);
  EXPECT_FALSE(read->complete);
  EXPECT_EQ(pages_read().size(), 30U);
  EXPECT_EQ(pages_read().back(), page_call(30));
  // A capped list still rates as supported: the evidence tells whether the replies passed
  // validation, not whether the list is whole.
  EXPECT_EQ(gh_evidence("gh_pr_files"),
            "supported: Pull request identity, file pagination, statuses, patches, and revision "
            "consistency passed validation.");
}

TEST_F(PullRequestFilesTest, NoPageStartsOnceThePagingDeadlineHasPassed) {
  std::vector<Json> pages{page_of(0, 100), page_of(100, 100), page_of(200, 100)};
  answer(pull_request_with_files(300), pages);
  // The start and the checks before pages 1 and 2 see no time pass; the third sees 120 s.
  int looks = 0;
  const auto start = std::chrono::steady_clock::now();
  hosting::PagingClock clock = [&] {
    // The fourth look lands exactly on the deadline, so reaching the limit already counts as
    // passed. One more clock call in the query would shift which page is refused.
    return start + (++looks > 3 ? hosting::kFilePagingDeadline : std::chrono::seconds(0));
  };
  auto read = files(clock);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->files.size(), 200U);
  EXPECT_FALSE(read->complete);
  EXPECT_EQ(pages_read(), (std::vector<std::vector<std::string>>{page_call(1), page_call(2)}));
  // The closing record read still takes place after the deadline, so a cut list is checked for a
  // moved revision too.
  EXPECT_EQ(gh_.argvs().back(), kRecord);
}

TEST_F(PullRequestFilesTest, TheHeadInTheReplyIsTheOneAskedFor) {
  answer(pull_request_with_files(1), {page_of(0, 1)});
  // GitHub's reply has the head in lower case, so head ids match without regard to case and the
  // caller's spelling is handed back. The base is passed on as GitHub wrote it.
  auto read = files({}, std::string(40, 'C'));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->headSha, std::string(40, 'C'));
  EXPECT_EQ(read->baseSha, kBase);
}

TEST_F(PullRequestFilesTest, AChangeOrAFaultBetweenTheReadsFailsTheWholeList) {
  struct Case {
    std::string name;
    Json first;
    std::vector<Json> pages;
    std::optional<Json> second;
    std::string failure;
    // Separates two kinds of failure: "unverified" when the pull request moved under the query,
    // "unsupported" when a reply has a shape or identity it does not accept.
    std::string status;
  };
  // Lists f0, f1 and f0 again. Its record counts 3, so the total agrees and only the repeated path
  // can fail.
  Json duplicate = page_of(0, 2);
  duplicate.push_back(entry("src/f0.c"));
  // Without `second` both record reads agree, so the fault lies in the record itself or in a page.
  // The base is compared letter for letter, unlike the head: 'B' for 'b' counts as a change. An
  // edit to std::nullopt removes the key, which leads to the "missing" messages.
  const std::vector<Case> cases{
      {"another number",
       edited(pull_request_with_files(2), {"/number", 8}),
       {page_of(0, 2)},
       std::nullopt,
       "GitHub returned an unexpected pull request identity.",
       "unsupported"},
      {"another repository's address",
       edited(pull_request_with_files(2), {"/html_url", "https://github.com/octo/other/pull/7"}),
       {page_of(0, 2)},
       std::nullopt,
       "GitHub returned an unexpected pull request identity.",
       "unsupported"},
      {"a head that moved before the first read",
       pull_request_with_files(2, std::string(40, 'd')),
       {page_of(0, 2)},
       std::nullopt,
       kFilesChanged,
       "unverified"},
      {"a head that moved between the reads",
       pull_request_with_files(2),
       {page_of(0, 2)},
       pull_request_with_files(2, std::string(40, 'd')),
       kFilesChanged,
       "unverified"},
      {"a base that moved between the reads",
       pull_request_with_files(2),
       {page_of(0, 2)},
       pull_request_with_files(2, kFilesHead, std::string(40, 'e')),
       kComparisonChanged,
       "unverified"},
      {"a base in other letter case",
       pull_request_with_files(2),
       {page_of(0, 2)},
       pull_request_with_files(2, kFilesHead, std::string(40, 'B')),
       kComparisonChanged,
       "unverified"},
      {"a file count that changed",
       pull_request_with_files(2),
       {page_of(0, 2)},
       pull_request_with_files(3),
       kComparisonChanged,
       "unverified"},
      {"a path listed twice",
       pull_request_with_files(3),
       {duplicate},
       std::nullopt,
       "GitHub returned an unexpected duplicate file.",
       "unsupported"},
      {"more files than counted",
       pull_request_with_files(2),
       {page_of(0, 3)},
       std::nullopt,
       "GitHub returned an unexpected file count.",
       "unsupported"},
      {"a page that is no list",
       pull_request_with_files(2),
       {Json{{"files", page_of(0, 2)}}},
       std::nullopt,
       "GitHub returned an unexpected changed-file list.",
       "unsupported"},
      {"a bad base commit",
       edited(pull_request_with_files(2), {"/base/sha", "main"}),
       {page_of(0, 2)},
       std::nullopt,
       "GitHub returned an unexpected pull request commit.",
       "unsupported"},
      {"no head",
       edited(pull_request_with_files(2), {"/head", std::nullopt}),
       {page_of(0, 2)},
       std::nullopt,
       "GitHub response was missing a pull request commit.",
       "unsupported"},
      {"no count",
       edited(pull_request_with_files(2), {"/changed_files", std::nullopt}),
       {page_of(0, 2)},
       std::nullopt,
       "GitHub pull request was missing changed_files.",
       "unsupported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.first, c.pages, c.second);
    EXPECT_EQ(files(), std::unexpected(c.failure));
    EXPECT_EQ(gh_evidence("gh_pr_files"),
              c.status +
                  ": Pull request files could not be verified; check access, network, "
                  "comparison changes, or response compatibility.");
  }
}

TEST_F(PullRequestFilesTest, PatchPreviewsKeepToTheirLimits) {
  // The header line is 20 bytes and each addition 3, so this patch has 30,020 bytes. That is far
  // under the file limit, and the line limit alone cuts it.
  std::string ten_thousand_lines = "@@ -0,0 +1,10000 @@\n";
  for (int i = 0; i < 10'000; ++i) ten_thousand_lines += "+x\n";
  // The "shortened.txt" entry claims 5 additions while its patch holds one, so the patch is shown
  // but not called complete.
  Json page = Json::array({
      entry("exact.txt", patch_of_size(hosting::kPatchPreviewFileLimit), 1, 0),
      entry("over.txt", patch_of_size(hosting::kPatchPreviewFileLimit + 1), 1, 0),
      // 10,001 display lines: the hunk header and 10,000 additions.
      entry("long.txt", ten_thousand_lines, 10'000, 0),
      entry("shortened.txt", "@@ -1,2 +1,2 @@\n-a\n+b\n c\n", 5, 1),
      entry("binary.png", std::nullopt, 0, 0),
  });
  answer(pull_request_with_files(5), {page});
  auto read = files();
  ASSERT_TRUE(read) << read.error();
  const std::vector<PullRequestFile>& f = read->files;
  ASSERT_EQ(f.size(), 5U);
  EXPECT_TRUE(f[0].patchAvailable);
  EXPECT_TRUE(f[0].patchComplete);
  EXPECT_EQ(f[0].lines.size(), 2U);
  EXPECT_FALSE(f[1].patchAvailable);
  EXPECT_FALSE(f[1].patchComplete);
  EXPECT_TRUE(f[1].lines.empty());
  EXPECT_EQ(f[1].unavailableReason, kPatchOverLimit);
  // The counts come from the entry and not from the patch, so they survive a refused preview.
  EXPECT_EQ(f[1].additions, 1U);
  EXPECT_EQ(f[2].lines.size(), 10'000U);
  EXPECT_TRUE(f[2].patchAvailable);
  EXPECT_FALSE(f[2].patchComplete);
  EXPECT_TRUE(f[3].patchAvailable);
  EXPECT_FALSE(f[3].patchComplete);
  // A reason goes with a patch that is not shown; one that is merely incomplete has none.
  EXPECT_EQ(f[3].unavailableReason, std::nullopt);
  EXPECT_FALSE(f[4].patchAvailable);
  EXPECT_EQ(f[4].unavailableReason,
            "GitHub did not provide a text patch. This file may be binary, empty, or too large; "
            "open GitHub to review it.");
}

TEST_F(PullRequestFilesTest, OnceTheBudgetIsSpentOnlyPatchesThatStillFitAreShown) {
  Json page = Json::array();
  // 2,000,000 of the 2,097,152 bytes shown; 97,152 are left.
  for (int i = 0; i < 4; ++i)
    page.push_back(entry("big" + std::to_string(i), patch_of_size(500'000), 1, 0));
  // Refused without being charged: if its 200,000 bytes, or the refusal itself, used up the
  // budget, the two entries after it could not be shown.
  page.push_back(entry("large", patch_of_size(200'000), 1, 0));
  page.push_back(entry("small", patch_of_size(97'000), 1, 0));
  page.push_back(entry("rest", patch_of_size(150), 1, 0));
  answer(pull_request_with_files(7), {page});
  auto read = files();
  ASSERT_TRUE(read) << read.error();
  std::vector<bool> shown;
  for (const PullRequestFile& file : read->files) shown.push_back(file.patchAvailable);
  // The large patch alone would fit a fresh budget; the 152 bytes left after the small one
  // still take the last.
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true, false, true, true}));
  EXPECT_EQ(read->files[4].unavailableReason, kPatchOverLimit);
}

TEST_F(PullRequestFilesTest, RecordsAreWrittenWithEveryKeyInOrder) {
  Json renamed = entry("src/new.c", "@@ -1 +1 @@\n-a\n+b\n");
  renamed["status"] = "renamed";
  renamed["previous_filename"] = "src/old.c";
  answer(pull_request_with_files(1), {Json::array({renamed})});
  auto read = files();
  ASSERT_TRUE(read) << read.error();
  // Compared as text, because parsing the JSON back would hide a change in key order. Absent
  // values are written as null and not left out: a hunk line has neither line number, a deletion
  // just the old one, an addition just the new one.
  EXPECT_EQ(
      records::encode(*read).value(),
      R"({"headSha":")" + kFilesHead + R"(","baseSha":")" + kBase +
          R"(","files":[{"path":"src/new.c","oldPath":"src/old.c","status":"renamed",)"
          R"("additions":1,"deletions":1,"lines":[)"
          R"({"kind":"hunk","content":"@@ -1 +1 @@","oldLine":null,"newLine":null,"lineEnding":"lf"},)"
          R"({"kind":"deletion","content":"-a","oldLine":1,"newLine":null,"lineEnding":"lf"},)"
          R"({"kind":"addition","content":"+b","oldLine":null,"newLine":1,"lineEnding":"lf"}],)"
          R"("patchAvailable":true,"patchComplete":true,"unavailableReason":null}],)"
          R"("totalCount":1,"complete":true})");
}

// The kept text is read again when the reply is written: it must give the lines the whole
// patch gives, up to the line limit, whatever ends them.
TEST(PullRequestFileEntry, ShownLinesAreWrittenAsTheWholePatchReadsThem) {
  // One header and 10,001 additions give 10,002 lines, two past the limit.
  std::string over_limit = "@@ -0,0 +1,10001 @@\r\n";
  for (int i = 0; i < 10'001; ++i) over_limit += "+x\r\n";
  // The shapes that could make a second reading differ: CRLF endings, markers for a missing final
  // newline, a deletion of "--- x" that reads "---- x" like a file header, and one CRLF line among
  // LF ones.
  const std::vector<std::string> patches{
      "@@ -1,2 +1,2 @@\r\n-a\r\n+b\r\n c\r\n",
      "@@ -1 +1 @@\n-a\n\\ No newline at end of file\n+b\n\\ No newline at end of file",
      "@@ -1,3 +1,1 @@\n---- x\n-++ y\n+z\ndiff --git a/b b/b\n@@ -5 +5 @@\n-\r\n+\n",
      over_limit,
  };
  for (const std::string& patch : patches) {
    SCOPED_TRACE(patch.substr(0, 24));
    std::size_t budget = hosting::kPatchPreviewBudget;
    auto file = hosting::parse_pull_request_file(entry("a.c", patch), budget);
    ASSERT_TRUE(file) << file.error();
    std::vector<PatchLine> whole = parse_diff_lines(patch);
    // std::min keeps a short patch at its own length; a plain resize to the limit would pad it
    // with empty lines.
    whole.resize(std::min(whole.size(), hosting::kPatchPreviewLineLimit));
    EXPECT_EQ(file->lines.size(), whole.size());
    EXPECT_EQ(records::encode(file->lines).value(), records::encode(whole).value());
  }
}

TEST(PullRequestFileEntry, EachEntryIsCheckedOnItsOwn) {
  struct Case {
    JsonEdit edit;
    std::string failure;
  };
  // Each case changes one field of a valid entry, so the message can be traced to that field.
  // Status names are case-sensitive, and a negative count is reported as missing. The "renamed"
  // case fails because entry sets no previous_filename.
  const std::vector<Case> cases{
      {{"/filename", ""}, "GitHub returned an unexpected empty file path."},
      {{"/filename", std::nullopt}, "GitHub changed file was missing filename."},
      {{"/status", "moved"}, "GitHub returned an unexpected file status."},
      {{"/status", "Modified"}, "GitHub returned an unexpected file status."},
      {{"/previous_filename", 3}, "GitHub returned an unexpected previous file path."},
      {{"/status", "renamed"}, "GitHub response was missing the renamed file's previous path."},
      {{"/additions", -1}, "GitHub changed file was missing additions."},
      {{"/deletions", std::nullopt}, "GitHub changed file was missing deletions."},
      {{"/patch", Json::array()}, "GitHub returned an unexpected file patch."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit.pointer);
    std::size_t budget = hosting::kPatchPreviewBudget;
    EXPECT_EQ(hosting::parse_pull_request_file(edited(entry("a.c"), c.edit), budget),
              std::unexpected(c.failure));
  }
  // For a rename, an empty previous path is treated like an absent one.
  Json renamed_empty =
      edited(edited(entry("a.c"), {"/status", "renamed"}), {"/previous_filename", ""});
  std::size_t budget = hosting::kPatchPreviewBudget;
  EXPECT_EQ(hosting::parse_pull_request_file(renamed_empty, budget),
            std::unexpected(
                std::string("GitHub response was missing the renamed file's previous path.")));
  // Outside a rename the previous path is optional: an empty string is kept as it is, while null
  // becomes no value.
  auto modified =
      hosting::parse_pull_request_file(edited(entry("a.c"), {"/previous_filename", ""}), budget);
  ASSERT_TRUE(modified) << modified.error();
  EXPECT_EQ(modified->oldPath, "");
  auto unnamed = hosting::parse_pull_request_file(
      edited(entry("a.c"), {"/previous_filename", nullptr}), budget);
  ASSERT_TRUE(unnamed) << unnamed.error();
  EXPECT_EQ(unnamed->oldPath, std::nullopt);
}

}  // namespace
}  // namespace vellumark::testing
