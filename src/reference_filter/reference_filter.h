#pragma once

// The filter box over the reference list and the commit graph: a query of words such as
// "feature", "-tag:/^v0\./", "at:origin" or "~branch:main", parsed once and then tested against
// each reference. Commit-search words ("msg:", "sha:", "author:") are left to the history.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "references/reference_entry.h"

namespace re2 {
class RE2;
}

namespace vellumark {

enum class ReferenceFilterMode { substring, regex };

// One usable word of the query, as the interface shows it back.
struct ReferenceFilterTerm {
  std::string raw;  // the whole word as typed, prefixes included
  bool negated = false;
  bool focused = false;
  std::optional<std::string> selector;  // "branch", "remote" or "tag"
  std::optional<std::string> location;  // the lower-cased value of an "at:" word
  std::string pattern;
  ReferenceFilterMode mode = ReferenceFilterMode::substring;
};

enum class ReferenceFilterDiagnosticLevel { error };

// One word the parser could not use.
struct ReferenceFilterDiagnostic {
  ReferenceFilterDiagnosticLevel level = ReferenceFilterDiagnosticLevel::error;
  std::string token;
  std::string message;
};

struct MatchAllNames {};
struct MatchNameSubstring {
  std::string needle;  // lower-cased
};
struct MatchNameRegex {
  std::shared_ptr<const re2::RE2> expression;
};
using ReferenceNameMatcher = std::variant<MatchAllNames, MatchNameSubstring, MatchNameRegex>;

// The same word, ready for matching.
struct CompiledReferenceFilterTerm {
  ReferenceNameMatcher matcher;
  std::optional<std::string> location;
  bool negated = false;
  bool focused = false;
  std::optional<ReferenceKind> selector;
};

struct ParsedReferenceFilter {
  std::vector<CompiledReferenceFilterTerm> matchers;  // parallel to terms
  std::vector<ReferenceFilterTerm> terms;
  std::vector<ReferenceFilterDiagnostic> diagnostics;
  // False: the query asks nothing of the references and the listing is not filtered.
  bool active = false;

  bool has_location_term() const;
};

// What the "at:" terms test of one reference.
struct ReferenceLocationFacts {
  std::unordered_set<std::string> remote_names;  // lower-cased
  bool local_without_upstream = false;
  bool remote_backed = false;
  bool remote_only = false;
};

// Facts of every listed reference by full name.
using ReferenceFilterIndex = std::unordered_map<std::string, ReferenceLocationFacts>;

// RE2 refuses a user expression whose compiled form needs more than this.
inline constexpr long kReferenceFilterRegexMemory = 8L << 20;

ParsedReferenceFilter parse_reference_filter(std::string_view query);

// Full Unicode lower-casing (final sigma by context); ill-formed UTF-8 is decoded lossily.
std::string lowercase_reference_text(std::string_view text);

bool name_matches_pattern(const ReferenceNameMatcher& matcher, std::string_view name);
bool term_matches_reference_name(const CompiledReferenceFilterTerm& term, ReferenceKind kind,
                                 std::string_view name);

// The listing's test: an inactive filter keeps everything, a filter with diagnostics only keeps
// nothing, focused terms never narrow, plain terms are ORed (negated ones exclude), then the
// location terms.
bool reference_matches_filter(const ParsedReferenceFilter& filter, ReferenceKind kind,
                              std::string_view name, const ReferenceLocationFacts& facts);
// The located terms that are not focused: positive ones are alternatives, negated ones exclude.
bool reference_matches_location_terms(const ParsedReferenceFilter& filter,
                                      const ReferenceLocationFacts& facts);
// True when a focused term selects the reference; false without focused terms.
bool reference_matches_focused_terms(const ParsedReferenceFilter& filter, ReferenceKind kind,
                                     std::string_view name, const ReferenceLocationFacts& facts);

// The names the commit history uses for the two tests above.
inline bool reference_location_allowed(const ParsedReferenceFilter& filter,
                                       const ReferenceLocationFacts& facts) {
  return reference_matches_location_terms(filter, facts);
}
inline bool reference_filter_matches(const ParsedReferenceFilter& filter, ReferenceKind kind,
                                     std::string_view name, const ReferenceLocationFacts& facts) {
  return reference_matches_focused_terms(filter, kind, name, facts);
}

// The location facts of every reference, keyed by its full name.
ReferenceFilterIndex index_references_for_filter(const std::vector<ReferenceEntry>& references);
// The facts of one reference: from the index when there is one, else the empty facts.
const ReferenceLocationFacts& reference_location_facts(const ReferenceFilterIndex* index,
                                                       const ReferenceEntry& reference);

}  // namespace vellumark
