/*
 * Parses sample filter queries and compares the outcome with tables of expected terms and
 * diagnostics. A query goes through parse_reference_filter, and the resulting terms are flattened
 * into strings so that a whole list can be compared at once. One table holds queries that parse
 * without diagnostics, the other holds words that yield diagnostics and no terms. Single tests
 * cover a mix of both, the compile memory cap and lowercasing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_filter/reference_filter.h"
#include "support/case_names.h"

namespace vellumark {
namespace {

// A term in one line: raw|flags|selector|location|pattern|mode, flags "n" negated, "f" focused.
std::string describe(const ReferenceFilterTerm& term) {
  std::string flags;
  if (term.negated) flags += 'n';
  if (term.focused) flags += 'f';
  // An absent selector or location prints as "-". For -tag:/^v0\./ the line is
  // -tag:/^v0\./|n|tag|-|^v0\.|regex.
  return term.raw + "|" + flags + "|" + term.selector.value_or("-") + "|" +
         term.location.value_or("-") + "|" + term.pattern + "|" +
         (term.mode == ReferenceFilterMode::regex ? "regex" : "substring");
}

std::vector<std::string> describe_terms(const ParsedReferenceFilter& filter) {
  std::vector<std::string> lines;
  lines.reserve(filter.terms.size());
  for (const ReferenceFilterTerm& term : filter.terms) lines.push_back(describe(term));
  return lines;
}

struct TermCase {
  std::string query;
  std::vector<std::string> terms;
  // Not the same as having terms: msg:fix yields none and is inactive, while branch: in the
  // diagnostics table yields none and is active.
  bool active;
};

class ReferenceFilterTerms : public ::testing::TestWithParam<TermCase> {};

TEST_P(ReferenceFilterTerms, ParsesTheWordsIntoTerms) {
  const TermCase& row = GetParam();
  ParsedReferenceFilter filter = parse_reference_filter(row.query);
  EXPECT_EQ(describe_terms(filter), row.terms) << row.query;
  // The streamed message is evaluated only when the check fails, so diagnostics[0] is not touched
  // on an empty list.
  EXPECT_TRUE(filter.diagnostics.empty()) << row.query << ": " << filter.diagnostics[0].message;
  EXPECT_EQ(filter.active, row.active) << row.query;
  // There must be one matcher for each term, whichever mode the term has.
  EXPECT_EQ(filter.matchers.size(), filter.terms.size());
}

// A msg:, author: or sha: word also swallows the plain words after it: msg:fix the login
// branch:main keeps just branch:main. With -+ in front, msg:old is dropped alone and stuff stays a
// term. A single prefix sign is ordinary text, and the first colon alone splits a word, so
// branch:a:b searches for a:b. Substring patterns are lowercased, whereas regex patterns keep
// their case. Outside at:, a leading ^ or a trailing $ is enough to make a regex.
INSTANTIATE_TEST_SUITE_P(
    Words, ReferenceFilterTerms,
    ::testing::Values(
        TermCase{"", {}, false}, TermCase{" \t\n\r\v\f ", {}, false},
        TermCase{"\u00a0\u3000main\u2028", {"main||-|-|main|substring"}, true},
        TermCase{"msg:fix", {}, false}, TermCase{"author:ann", {}, false},
        TermCase{"sha:1a2b", {}, false}, TermCase{"msg:", {}, false},
        TermCase{"msg:fix the login branch:main", {"branch:main||branch|-|main|substring"}, true},
        TermCase{"msg:fix sha:1a2b main", {}, false},
        TermCase{"author:ann lee at:origin", {"at:origin||-|origin|origin|substring"}, true},
        TermCase{"-msg:old stuff tag:v1", {"tag:v1||tag|-|v1|substring"}, true},
        TermCase{"-+msg:old stuff", {"stuff||-|-|stuff|substring"}, true},
        TermCase{"~author:ann lee", {}, false},
        TermCase{"- + ~", {"-||-|-|-|substring", "+||-|-|+|substring", "~||-|-|~|substring"}, true},
        TermCase{"-~", {"-~|n|-|-|~|substring"}, true},
        TermCase{"+~x", {"+~x|f|-|-|x|substring"}, true},
        TermCase{"+main", {"+main||-|-|main|substring"}, true},
        TermCase{"MAIN", {"MAIN||-|-|main|substring"}, true},
        TermCase{"ΣΊΣΥΦΟΣ", {"ΣΊΣΥΦΟΣ||-|-|σίσυφος|substring"}, true},
        TermCase{"/MAIN/", {"/MAIN/||-|-|MAIN|regex"}, true},
        TermCase{
            "^v1 1$ v1", {"^v1||-|-|^v1|regex", "1$||-|-|1$|regex", "v1||-|-|v1|substring"}, true},
        TermCase{"/abc$", {"/abc$||-|-|/abc$|regex"}, true},
        TermCase{"/", {"/||-|-|/|substring"}, true},
        TermCase{"* .* ** tag:*",
                 {"*||-|-|*|substring", ".*||-|-|.*|substring", "**||-|-|**|substring",
                  "tag:*||tag|-|*|substring"},
                 true},
        TermCase{"branches:A remotes:B tags:C remote:d",
                 {"branches:A||branch|-|a|substring", "remotes:B||remote|-|b|substring",
                  "tags:C||tag|-|c|substring", "remote:d||remote|-|d|substring"},
                 true},
        TermCase{"at:Origin at:* at:/x/",
                 {"at:Origin||-|origin|origin|substring", "at:*||-|*|*|substring",
                  "at:/x/||-|/x/|/x/|substring"},
                 true},
        TermCase{"-tag:/^v0\\./ ~branch:main",
                 {"-tag:/^v0\\./|n|tag|-|^v0\\.|regex", "~branch:main|f|branch|-|main|substring"},
                 true},
        TermCase{"branch:a:b", {"branch:a:b||branch|-|a:b|substring"}, true}),
    testing::NumberedBy<&TermCase::query>{});

struct DiagnosticCase {
  std::string query;
  std::vector<std::string> diagnostics;  // token|message
  bool active;
};

class ReferenceFilterDiagnostics : public ::testing::TestWithParam<DiagnosticCase> {};

// A word here is refused whole: its diagnostic is an error that carries the raw word, prefixes
// included, and no term is left behind.
TEST_P(ReferenceFilterDiagnostics, ReportsEachUnusableWord) {
  const DiagnosticCase& row = GetParam();
  ParsedReferenceFilter filter = parse_reference_filter(row.query);
  std::vector<std::string> lines;
  for (const ReferenceFilterDiagnostic& diagnostic : filter.diagnostics) {
    EXPECT_EQ(diagnostic.level, ReferenceFilterDiagnosticLevel::error);
    lines.push_back(diagnostic.token + "|" + diagnostic.message);
  }
  EXPECT_EQ(lines, row.diagnostics) << row.query;
  EXPECT_TRUE(filter.terms.empty()) << row.query;
  EXPECT_EQ(filter.active, row.active) << row.query;
}

// Negating a ~ word leaves the filter inactive, while the other rows make it active although no
// term came out. Selector names match by case, so Branch is unsupported. Whatever stands before
// the first colon counts as a selector, be it the drive letter in C:\path or nothing at all in :x.
INSTANTIATE_TEST_SUITE_P(
    Words, ReferenceFilterDiagnostics,
    ::testing::Values(
        DiagnosticCase{"-~main", {"-~main|smart history filters cannot be negated"}, false},
        DiagnosticCase{"-~msg:x", {"-~msg:x|smart history filters cannot be negated"}, false},
        DiagnosticCase{"-+~main", {"-+~main|smart history filters cannot be negated"}, false},
        DiagnosticCase{"branch:", {"branch:|filters need a search term after `:`"}, true},
        DiagnosticCase{"at:", {"at:|filters need a search term after `:`"}, true},
        DiagnosticCase{"-tags:", {"-tags:|filters need a search term after `:`"}, true},
        DiagnosticCase{
            "foo:",
            {"foo:|unsupported selector `foo`; use `at:`, `branch:`, `remote:`, or `tag:`"},
            true},
        DiagnosticCase{
            ":x", {":x|unsupported selector ``; use `at:`, `branch:`, `remote:`, or `tag:`"}, true},
        DiagnosticCase{
            "Branch:x",
            {"Branch:x|unsupported selector `Branch`; use `at:`, `branch:`, `remote:`, or `tag:`"},
            true},
        DiagnosticCase{
            "C:\\path",
            {"C:\\path|unsupported selector `C`; use `at:`, `branch:`, `remote:`, or `tag:`"},
            true},
        DiagnosticCase{"//", {"//|regular expressions cannot be empty"}, true},
        DiagnosticCase{"tag://", {"tag://|regular expressions cannot be empty"}, true},
        DiagnosticCase{"/[/", {"/[/|invalid regular expression in `/[/`: missing ]: ["}, true},
        DiagnosticCase{"^(a", {"^(a|invalid regular expression in `^(a`: missing ): ^(a"}, true},
        // A back-reference is outside the engine's dialect, so it is refused, not run slowly.
        DiagnosticCase{"/(a)\\1/",
                       {"/(a)\\1/|invalid regular expression in `/(a)\\1/`: invalid escape "
                        "sequence: \\1"},
                       true},
        DiagnosticCase{"/a{1000}{1000}/",
                       {"/a{1000}{1000}/|invalid regular expression in `/a{1000}{1000}/`: bad "
                        "repetition operator: {1000}{1000}"},
                       true}),
    testing::NumberedBy<&DiagnosticCase::query>{});

// Good and bad words are mixed, so a parser that stopped at the first refusal would lose beta and
// delta. Terms and diagnostics each keep the order of the words.
TEST(ReferenceFilterParse, KeepsParsingAroundUnusableWords) {
  ParsedReferenceFilter filter = parse_reference_filter("alpha foo:x // beta -~gamma delta");
  EXPECT_EQ(describe_terms(filter),
            (std::vector<std::string>{"alpha||-|-|alpha|substring", "beta||-|-|beta|substring",
                                      "delta||-|-|delta|substring"}));
  ASSERT_EQ(filter.diagnostics.size(), 3u);
  EXPECT_EQ(filter.diagnostics[0].token, "foo:x");
  EXPECT_EQ(filter.diagnostics[1].token, "//");
  EXPECT_EQ(filter.diagnostics[2].token, "-~gamma");
  EXPECT_TRUE(filter.active);
}

TEST(ReferenceFilterParse, AnExpressionOverTheMemoryCapIsRefusedWithItsOwnText) {
  // Both are short to write but large once compiled: the second asks for 2 × 500 = 1000 copies of
  // the letter class, as many as the first. The loop variable is a std::string so that the message
  // below can be joined with +.
  for (std::string word : {"/\\pL{1000}/", "branch:^(\\pL{500}){2}"}) {
    ParsedReferenceFilter filter = parse_reference_filter(word);
    ASSERT_EQ(filter.diagnostics.size(), 1u) << word;
    EXPECT_TRUE(filter.terms.empty());
    EXPECT_EQ(filter.diagnostics[0].message,
              "invalid regular expression in `" + word +
                  "`: the expression needs more than 8 MiB of memory to compile");
  }
}

TEST(ReferenceFilterParse, LowerCasingIsFullUnicode) {
  EXPECT_EQ(lowercase_reference_text("FEATURE/Ünïcode"), "feature/ünïcode");
  // The final sigma follows its context; the capital dotted I keeps its combining dot.
  EXPECT_EQ(lowercase_reference_text("ΟΔΟΣ ΟΔΟΣ"), "οδος οδος");
  // One character turns into two, so the result can be longer than the input: 2 bytes become 3 in
  // UTF-8.
  EXPECT_EQ(lowercase_reference_text("İ"), "i\u0307");
  // The byte 0xff cannot occur in UTF-8; it comes out as the replacement character and the text
  // before it is kept.
  EXPECT_EQ(lowercase_reference_text("bad\xff"), "bad\uFFFD");
}

}  // namespace
}  // namespace vellumark
