/*
 * Turns a query string into matchers and into terms that describe them. The query is split at
 * Unicode spaces, `msg:` and `author:` values are joined back over the words they run across, and
 * every resulting word is then parsed on its own into one shared filter. An accepted word adds one
 * entry to `matchers` and one to `terms`, so the two lists stay in step; a rejected word adds a
 * diagnostic instead.
 */
#include <re2/re2.h>

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <expected>
#include <utility>

#include "reference_filter/reference_filter.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

constexpr std::string_view kSmartNegated = "smart history filters cannot be negated";
constexpr std::string_view kEmptyValue = "filters need a search term after `:`";
constexpr std::string_view kEmptyRegex = "regular expressions cannot be empty";

// Judges by the lead byte alone, so 0xE3 gives 3. A stray continuation byte (0x80 to 0xBF) counts
// as one byte, which keeps the scan moving forward over malformed text.
std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// The words are views into `query`, which must outlive them. Runs of spaces give no empty words.
std::vector<std::string_view> split_words(std::string_view query) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  std::size_t at = 0;
  while (at < query.size()) {
    std::size_t space = leading_unicode_space(query.substr(at));
    if (space > 0) {
      if (start != std::string_view::npos) words.push_back(query.substr(start, at - start));
      start = std::string_view::npos;
      at += space;
      continue;
    }
    if (start == std::string_view::npos) start = at;
    // The clamp stops a sequence cut short by the end of the query from running past it: a lead
    // byte 0xE3 in last place asks for 3 bytes and gets 1.
    at += std::min(utf8_sequence_length(static_cast<unsigned char>(query[at])), query.size() - at);
  }
  if (start != std::string_view::npos) words.push_back(query.substr(start));
  return words;
}

// A prefix standing alone is kept, so the word "-" stays a search for "-" and the body never
// becomes empty.
bool strip_prefix(std::string_view& body, char prefix) {
  if (body.size() > 1 && body.front() == prefix) {
    body.remove_prefix(1);
    return true;
  }
  return false;
}

// The selector the joining scan sees: "-" and "~" are stripped, "+" is not.
std::optional<std::string_view> joining_selector(std::string_view word) {
  // The order matters: "-~msg:x" gives "msg", but "~-msg:x" gives "-msg".
  strip_prefix(word, '-');
  strip_prefix(word, '~');
  std::size_t colon = word.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return word.substr(0, colon);
}

bool starts_joined_word(std::string_view word) {
  auto selector = joining_selector(word);
  return selector && (*selector == "msg" || *selector == "author");
}

// Words with a selector outside this list, `sha:` among them, do not stop a join: "msg:fix a:b
// main tag:v1" becomes "msg:fix a:b main" and "tag:v1".
bool ends_joined_word(std::string_view word) {
  static constexpr std::array<std::string_view, 9> kStops = {
      "at", "msg", "tag", "tags", "author", "branch", "branches", "remote", "remotes"};
  auto selector = joining_selector(word);
  if (!selector) return false;
  for (std::string_view stop : kStops) {
    if (*selector == stop) return true;
  }
  return false;
}

// Commit-search values run on over the following words until the next selector word.
std::vector<std::string> join_search_words(const std::vector<std::string_view>& words) {
  std::vector<std::string> joined;
  for (std::size_t i = 0; i < words.size();) {
    std::string word(words[i]);
    ++i;
    if (starts_joined_word(word)) {
      // The stop word is not consumed, so it opens the next round and may start a join itself:
      // "msg:a b author:c d" gives "msg:a b" and "author:c d".
      while (i < words.size() && !ends_joined_word(words[i])) {
        word += ' ';
        word += words[i];
        ++i;
      }
    }
    joined.push_back(std::move(word));
  }
  return joined;
}

std::optional<ReferenceKind> selector_kind(std::string_view selector) {
  if (selector == "branch" || selector == "branches") return ReferenceKind::branch;
  if (selector == "remote" || selector == "remotes") return ReferenceKind::remote;
  if (selector == "tag" || selector == "tags") return ReferenceKind::tag;
  return std::nullopt;
}

// `pattern` is the text reported in the term: lowercased for substrings and locations, without the
// slashes for a `/.../` expression, as typed for the match-all values.
struct Matcher {
  ReferenceNameMatcher matcher;
  std::string pattern;
  ReferenceFilterMode mode = ReferenceFilterMode::substring;
};

std::string regex_error_text(const re2::RE2& expression) {
  if (expression.error_code() == re2::RE2::ErrorPatternTooLarge) {
    // The figure is spelled out here while the limit itself is kReferenceFilterRegexMemory, so the
    // two have to be changed together.
    return "the expression needs more than 8 MiB of memory to compile";
  }
  return expression.error();
}

// The matcher of a value, or the diagnostic message.
std::expected<Matcher, std::string> compile_value(std::string_view value, std::string_view word) {
  // Tested first because ".*" has neither slashes nor an anchor and would otherwise be searched
  // for as literal text.
  if (value == "*" || value == ".*") return Matcher{MatchAllNames{}, std::string(value)};
  std::string_view expression;
  bool is_regex = false;
  // The size check leaves a lone "/" as a plain search, since one slash cannot both open and
  // close. "//" is refused as empty, and "/v1/" compiles "v1".
  if (value.size() >= 2 && value.front() == '/' && value.back() == '/') {
    expression = value.substr(1, value.size() - 2);
    if (expression.empty()) return std::unexpected(std::string(kEmptyRegex));
    is_regex = true;
  } else if (value.starts_with('^') || value.ends_with('$')) {
    // The anchor is part of the expression and stays in it. One anchor at either end is enough to
    // make the whole value a regular expression.
    expression = value;
    is_regex = true;
  }
  if (!is_regex) {
    // Only substring patterns are lowercased; an expression is compiled with the case it was typed
    // in.
    std::string lowered = lowercase_reference_text(value);
    return Matcher{MatchNameSubstring{lowered}, lowered};
  }
  re2::RE2::Options options;
  // A bad expression comes back as a diagnostic, so RE2 need not write it to its log as well.
  options.set_log_errors(false);
  options.set_max_mem(kReferenceFilterRegexMemory);
  auto compiled = std::make_shared<const re2::RE2>(
      re2::StringPiece(expression.data(), expression.size()), options);
  if (!compiled->ok()) {
    return std::unexpected(
        fmt::format("invalid regular expression in `{}`: {}", word, regex_error_text(*compiled)));
  }
  return Matcher{MatchNameRegex{std::move(compiled)}, std::string(expression),
                 ReferenceFilterMode::regex};
}

void add_diagnostic(ParsedReferenceFilter& filter, const std::string& word, std::string message) {
  filter.diagnostics.push_back({ReferenceFilterDiagnosticLevel::error, word, std::move(message)});
}

// Prefixes are taken in the fixed order "-", "+", "~", each at most once: "+~main" is a focused
// search for "main", while "~-main" is a focused search for "-main".
void parse_word(ParsedReferenceFilter& filter, const std::string& word) {
  std::string_view body(word);
  bool negated = strip_prefix(body, '-');
  strip_prefix(body, '+');
  bool focused = strip_prefix(body, '~');
  if (negated && focused) {
    // Not a narrowing of the list, so it leaves the filter as inactive as it was.
    filter.diagnostics.push_back(
        {ReferenceFilterDiagnosticLevel::error, word, std::string(kSmartNegated)});
    return;
  }
  std::optional<std::string> location;
  std::optional<ReferenceKind> selector;
  std::string_view value = body;
  // Only the first colon splits, so "branch:a:b" searches branches for "a:b".
  std::size_t colon = body.find(':');
  if (colon != std::string_view::npos) {
    std::string_view selector_text = body.substr(0, colon);
    value = body.substr(colon + 1);
    // Left before `active` is set and before the empty check: a query of such words alone leaves
    // the filter inactive, and a bare "msg:" brings no diagnostic.
    if (selector_text == "msg" || selector_text == "sha" || selector_text == "author") return;
    // Set ahead of the checks below, so a rejected word such as "branch:" still makes the filter
    // active.
    filter.active = true;
    if (selector_text != "at") {
      selector = selector_kind(selector_text);
      if (!selector) {
        add_diagnostic(filter, word,
                       fmt::format("unsupported selector `{}`; use `at:`, `branch:`, `remote:`, "
                                   "or `tag:`",
                                   selector_text));
        return;
      }
    }
    if (value.empty()) {
      add_diagnostic(filter, word, std::string(kEmptyValue));
      return;
    }
    // A location is kept as lowercased text and never compiled: "at:/x/" keeps its slashes. Its
    // matcher accepts all names.
    if (selector_text == "at") location = lowercase_reference_text(value);
  }
  filter.active = true;
  Matcher matcher;
  if (location) {
    matcher = Matcher{MatchAllNames{}, *location};
  } else {
    auto compiled = compile_value(value, word);
    if (!compiled) {
      add_diagnostic(filter, word, std::move(compiled).error());
      return;
    }
    matcher = std::move(*compiled);
  }
  filter.matchers.push_back({matcher.matcher, location, negated, focused, selector});
  ReferenceFilterTerm term;
  term.raw = word;
  term.negated = negated;
  term.focused = focused;
  // Built from the kind rather than the typed text, so "tag:" and "tags:" report the same
  // selector.
  if (selector) term.selector = std::string(reference_kind_name(*selector));
  term.location = location;
  term.pattern = std::move(matcher.pattern);
  term.mode = matcher.mode;
  filter.terms.push_back(std::move(term));
}

}  // namespace

bool ParsedReferenceFilter::has_location_term() const {
  for (const CompiledReferenceFilterTerm& term : matchers) {
    if (term.location) return true;
  }
  return false;
}

ParsedReferenceFilter parse_reference_filter(std::string_view query) {
  ParsedReferenceFilter filter;
  // The joined words own their text, so they stay valid after the temporary list of views is gone.
  for (const std::string& word : join_search_words(split_words(query))) parse_word(filter, word);
  return filter;
}

}  // namespace vellumark
