/*
 * Feeds hand-written bytes to the parsers of git's porcelain v2, porcelain v1, gitlink and numstat
 * output, and real files to the line counter for untracked files. Git's records end in NUL bytes,
 * so literals holding one carry the s suffix; as plain C strings they would stop at the first NUL.
 * Malformed input stands in the same tables as good input, because each test turns entries and
 * errors into values of one type and compares those.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

#include "working_tree/cli_status.h"
#include "working_tree/line_counts.h"
#include "working_tree/working_tree_records.h"

namespace vellumark {
namespace {

using namespace std::string_literals;

struct ParseCase {
  std::string name;
  std::string output;
  std::string expected_json;  // the entries, or the error text
};

// Turns success and failure alike into one string, so a case that expects entries but gets an
// error shows that error's text in the failure message.
std::string parsed_json(const Result<std::vector<WorkingTreeStatusEntry>>& entries) {
  if (!entries) return entries.error().payload();
  return *encode_working_tree_status_entries(*entries);
}

// Status output carries no line counts, so a freshly parsed entry has all four as null. The text
// also closes the entry's JSON object, which is why the cases add only a comma or the closing
// bracket after it.
const std::string kCounts =
    R"("stagedAdditions":null,"stagedDeletions":null,"unstagedAdditions":null,"unstagedDeletions":null})";

TEST(PorcelainV2Parsing, RecordsBecomeEntries) {
  // A "." in the two status letters becomes null: ".M" gives no index status and only unstaged
  // set. The path is the rest of the record, so its blanks stay. A rename takes the next NUL-ended
  // piece as its old path, and output ending before that piece is an error. An unmerged path is
  // conflicted, neither staged nor unstaged. The invalid byte 0xff comes out as the replacement
  // character.
  const std::vector<ParseCase> cases = {
      {"clean", "", "[]"},
      {"ordinary change with a blank in the path",
       "1 .M N... 100644 100644 100644 abc abc my file.txt\0"s,
       R"([{"path":"my file.txt","oldPath":null,"indexStatus":null,"worktreeStatus":"M","staged":false,"unstaged":true,"untracked":false,"conflicted":false,"ignored":false,"submodule":false,)" +
           kCounts + "]"},
      {"rename with its old path", "2 R. N... 100644 100644 100644 a b R100 new.txt\0old.txt\0"s,
       R"([{"path":"new.txt","oldPath":"old.txt","indexStatus":"R","worktreeStatus":null,"staged":true,"unstaged":false,"untracked":false,"conflicted":false,"ignored":false,"submodule":false,)" +
           kCounts + "]"},
      {"rename ending the output", "2 R. N... 100644 100644 100644 a b R100 new.txt\0"s,
       "unexpected working-tree status record: 2 R. N... 100644 100644 100644 a b R100 new.txt"},
      {"unmerged", "u UU N... 100644 100644 100644 100644 a b c both.txt\0"s,
       R"([{"path":"both.txt","oldPath":null,"indexStatus":"U","worktreeStatus":"U","staged":false,"unstaged":false,"untracked":false,"conflicted":true,"ignored":false,"submodule":false,)" +
           kCounts + "]"},
      {"submodule field", "1 .M SC.. 160000 160000 160000 a a lib\0"s,
       R"([{"path":"lib","oldPath":null,"indexStatus":null,"worktreeStatus":"M","staged":false,"unstaged":true,"untracked":false,"conflicted":false,"ignored":false,"submodule":true,)" +
           kCounts + "]"},
      {"untracked and ignored", "? new\xff.txt\0! build/\0"s,
       R"([{"path":"new�.txt","oldPath":null,"indexStatus":null,"worktreeStatus":null,"staged":false,"unstaged":false,"untracked":true,"conflicted":false,"ignored":false,"submodule":false,)" +
           kCounts +
           R"(,{"path":"build/","oldPath":null,"indexStatus":null,"worktreeStatus":null,"staged":false,"unstaged":false,"untracked":false,"conflicted":false,"ignored":true,"submodule":false,)" +
           kCounts + "]"},
      {"short ordinary record", "1 .M N... 100644\0"s,
       "unexpected working-tree status record: 1 .M N... 100644"},
      {"unknown record", "# branch.oid abc\0"s,
       "unexpected working-tree status record: # branch.oid abc"},
      {"lone question mark", "?\0"s, "unexpected working-tree status record: ?"},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the streamed name
  // tells which one failed.
  for (const ParseCase& c : cases) {
    EXPECT_EQ(parsed_json(parse_porcelain_v2_status(c.output)), c.expected_json) << c.name;
  }
}

TEST(PorcelainV1Parsing, RecordsBecomeEntries) {
  struct V1Case {
    std::string name;
    std::string output;
    std::vector<std::string> summary;  // path|old|XY letters|flags, or the error
  };
  // Missing letters show as "." and a missing old path as "-", so "DU gone.txt" gives
  // "gone.txt|-|DU|c". An error becomes a list of one line, the same type as the expected summary.
  auto summarise = [](const Result<std::vector<WorkingTreeStatusEntry>>& entries) {
    std::vector<std::string> lines;
    if (!entries) return std::vector<std::string>{entries.error().payload()};
    for (const WorkingTreeStatusEntry& e : *entries) {
      lines.push_back(e.path + "|" + e.old_path.value_or("-") + "|" + e.index_status.value_or(".") +
                      e.worktree_status.value_or(".") + "|" + (e.staged ? "s" : "") +
                      (e.unstaged ? "u" : "") + (e.conflicted ? "c" : "") +
                      (e.untracked ? "?" : "") + (e.ignored ? "!" : ""));
    }
    return lines;
  };
  const std::vector<V1Case> cases = {
      {"rename", "R  new.txt\0old.txt\0"s, {"new.txt|old.txt|R.|s"}},
      {"conflict", "DU gone.txt\0"s, {"gone.txt|-|DU|c"}},
      {"both sides", "AM both.txt\0"s, {"both.txt|-|AM|su"}},
      {"untracked and ignored", "?? a b\0!! out/\0"s, {"a b|-|..|?", "out/|-|..|!"}},
      {"rename ending the output",
       "R  new.txt\0"s,
       {"unexpected working-tree status record: R  new.txt"}},
      {"no blank", "MMx.txt\0"s, {"unexpected working-tree status record: MMx.txt"}},
  };
  for (const V1Case& c : cases) {
    EXPECT_EQ(summarise(parse_porcelain_v1_status(c.output)), c.summary) << c.name;
  }
}

TEST(GitlinkPaths, OnlyModeCommitRecordsCount) {
  std::set<std::string> paths;
  // Records of other modes, without a tab or cut short are skipped with no error, leaving only
  // "lib/sub". The literal is split after each NUL on purpose: written together, "\0160000" would
  // be read as the octal escape \016 followed by "0000".
  collect_gitlink_paths(
      "100644 abc 0\tfile.txt\0"
      "160000 def 0\tlib/sub\0"
      "160000 no-tab\0"
      "16000\0"s,
      paths);
  EXPECT_EQ(paths, (std::set<std::string>{"lib/sub"}));
}

TEST(NumstatLines, CountsAndPaths) {
  struct NumstatCase {
    std::string line;
    std::optional<std::string> path;
    OptionalLineCount additions;
    OptionalLineCount deletions;
  };
  // Only the first two tabs separate fields, so later ones belong to the path. A count that can't
  // be held is dropped without losing the line: 4294967296 is one past the largest 32-bit unsigned
  // number, yet its deletions of 2 survive. A line with a single tab yields nothing at all.
  const std::vector<NumstatCase> cases = {
      {"3\t1\tsrc/a b.txt", "src/a b.txt", 3, 1},
      {"-\t-\tlogo.png", "logo.png", std::nullopt, std::nullopt},
      {"+7\t\tx", "x", 7, std::nullopt},
      {"4294967296\t2\tbig", "big", std::nullopt, 2},
      {"1\t2\ttab\tin name", "tab\tin name", 1, 2},
      {"5\tonly-one-tab", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const NumstatCase& c : cases) {
    std::optional<NumstatLine> parsed = parse_numstat_line(c.line);
    // Must stop the test on a mismatch, since the checks below dereference both the parsed line
    // and the expected path.
    ASSERT_EQ(parsed.has_value(), c.path.has_value()) << c.line;
    if (!parsed) continue;
    EXPECT_EQ(parsed->path, *c.path);
    EXPECT_EQ(parsed->additions, c.additions) << c.line;
    EXPECT_EQ(parsed->deletions, c.deletions) << c.line;
  }
}

TEST(NumstatOutput, RecordsByPathTheLastForAPathWinning) {
  // An empty path after the second tab announces a rename: the old and new names follow as two
  // NUL-ended pieces, and the counts 4 and 1 go to the new one. Records are split at NUL, so the
  // line feed inside that name survives. The second a.txt replaces 1 and 2 with 9 and 9.
  auto counts = parse_numstat_output(
      "1\t2\ta.txt\0-\t-\tlogo.png\0"
      "9\t9\ta.txt\0"
      "4\t1\t\0old name\0new\nname\0"
      "3\t0\tbad\xff.txt\0"s);
  ASSERT_TRUE(counts) << counts.error().text();
  EXPECT_EQ(*counts, (NumstatCounts{{"a.txt", {9, 9}},
                                    {"logo.png", {std::nullopt, std::nullopt}},
                                    {"new\nname", {4, 1}},
                                    {"bad\xEF\xBF\xBD.txt", {3, 0}}}));
  EXPECT_TRUE(parse_numstat_output("")->empty());
  // Unlike the gitlink records above, an unreadable numstat record fails the whole output.
  EXPECT_EQ(parse_numstat_output("noise\0"s).error().text(),
            "Git failed: unexpected diff statistics output");
}

// Only regular files (links followed) up to 1 MiB are read; a FIFO must not be opened at all,
// since opening one blocks until a writer comes.
TEST(UntrackedFileLines, WhatIsCountedAndWhatIsNot) {
  testing::TempDir folder;
  auto at = [&](const char* name) { return folder.path() / name; };
  testing::write_file(at("two"), "one\ntwo");
  testing::write_file(at("two-lf"), "one\ntwo\n");
  testing::write_file(at("lone-lf"), "\n");
  testing::write_file(at("empty"), "");
  testing::write_file(at("nul"), "a\0b\n"s);
  // 1,048,575 characters and a line feed make exactly 1 MiB, which is still read; the next file is
  // one byte larger.
  testing::write_file(at("at-limit"), std::string(1'048'575, 'x') + "\n");
  testing::write_file(at("over-limit"), std::string(1'048'577, '\n'));
  std::filesystem::create_directory(at("folder"));
  // A relative link target is resolved from the link's own folder, so this one reaches the file
  // written above.
  std::filesystem::create_symlink("two-lf", at("link-to-file"));
  std::filesystem::create_symlink("gone", at("dangling-link"));
  // If the FIFO could not be made, its case would be a missing file, which also gives no count,
  // and would pass without testing anything.
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  // An empty value means not counted and differs from zero, which is the true count of an empty
  // file. A last line without a line feed still counts, so "two" and "two-lf" both give 2.
  const std::vector<std::pair<const char*, OptionalLineCount>> cases = {
      {"two", 2},          {"two-lf", 2},         {"lone-lf", 1},     {"empty", 0},
      {"nul", {}},         {"at-limit", 1},       {"over-limit", {}}, {"folder", {}},
      {"link-to-file", 2}, {"dangling-link", {}}, {"fifo", {}},       {"missing", {}},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(count_untracked_file_lines(at(name)), expected) << name;
}

}  // namespace
}  // namespace vellumark
