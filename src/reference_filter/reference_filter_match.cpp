/*
 * Tests references against a parsed filter, by name and by location. The listing's test applies
 * the unfocused name terms first and then hands over to the location terms; focused terms have a
 * function of their own. In the unfocused tests one positive hit is enough, while one negated hit
 * rejects the reference at once.
 */
#include <re2/re2.h>

#include "reference_filter/reference_filter.h"

namespace vellumark {
namespace {

// A word other than these three is taken as a remote's name. The facts hold lower-cased names, so
// `location` must be lower-cased too.
bool location_holds(const std::string& location, const ReferenceLocationFacts& facts) {
  if (location == "local") return facts.local_without_upstream;
  if (location == "remote" || location == "remotes") return facts.remote_backed;
  return facts.remote_names.contains(location);
}

// A negated location hides only what exists nowhere but on a remote.
bool location_excludes(const std::string& location, const ReferenceLocationFacts& facts) {
  if (location == "local") return facts.local_without_upstream;
  if (location == "remote" || location == "remotes") return facts.remote_only;
  // With a local branch following origin/main, remote_only is false, so a negated "origin" leaves
  // origin/main visible although the positive word would match it.
  return facts.remote_only && facts.remote_names.contains(location);
}

bool selector_allows(const std::optional<ReferenceKind>& selector, ReferenceKind kind) {
  if (!selector) return true;
  switch (*selector) {
    case ReferenceKind::tag:
      return kind == ReferenceKind::tag;
    case ReferenceKind::remote:
      return kind == ReferenceKind::remote;
    case ReferenceKind::branch:
      // Remote references pass as well; only tags are left out.
      return kind != ReferenceKind::tag;
  }
  return false;
}

}  // namespace

bool name_matches_pattern(const ReferenceNameMatcher& matcher, std::string_view name) {
  if (std::holds_alternative<MatchAllNames>(matcher)) return true;
  if (const auto* substring = std::get_if<MatchNameSubstring>(&matcher)) {
    // Only the name is lower-cased here; an upper-case letter left in the needle could keep it
    // from matching.
    return lowercase_reference_text(name).find(substring->needle) != std::string::npos;
  }
  const auto& regex = std::get<MatchNameRegex>(matcher);
  // A null expression matches nothing. PartialMatch accepts a hit anywhere in the name unless the
  // pattern anchors itself.
  return regex.expression &&
         re2::RE2::PartialMatch(re2::StringPiece(name.data(), name.size()), *regex.expression);
}

bool term_matches_reference_name(const CompiledReferenceFilterTerm& term, ReferenceKind kind,
                                 std::string_view name) {
  if (!selector_allows(term.selector, kind)) return false;
  if (name_matches_pattern(term.matcher, name)) return true;
  // "branch:feature" also finds origin/feature by its branch part.
  if (term.selector == ReferenceKind::branch && kind == ReferenceKind::remote) {
    // With the pattern "^feature", "origin/feature" fails as a whole name, then matches as
    // "feature".
    std::size_t slash = name.find('/');
    if (slash != std::string_view::npos) {
      return name_matches_pattern(term.matcher, name.substr(slash + 1));
    }
  }
  return false;
}

bool reference_matches_filter(const ParsedReferenceFilter& filter, ReferenceKind kind,
                              std::string_view name, const ReferenceLocationFacts& facts) {
  if (!filter.active) return true;
  if (filter.matchers.empty()) return false;
  bool all_focused = true;
  for (const CompiledReferenceFilterTerm& term : filter.matchers) all_focused &= term.focused;
  if (all_focused) return true;
  bool any_positive = false;
  bool positive_matched = false;
  for (const CompiledReferenceFilterTerm& term : filter.matchers) {
    if (term.focused || term.location) continue;
    if (term.negated) {
      // Rejects whatever the positive terms say: with "feature -old", "feature/old" matches the
      // first word and is dropped by the second.
      if (term_matches_reference_name(term, kind, name)) return false;
      continue;
    }
    any_positive = true;
    // The loop goes on after a hit because a later negated term can still reject; only further
    // positive name tests are skipped.
    if (!positive_matched) positive_matched = term_matches_reference_name(term, kind, name);
  }
  // With negated terms alone any_positive stays false, so a name that none of them hit goes on to
  // the location terms.
  if (any_positive && !positive_matched) return false;
  return reference_matches_location_terms(filter, facts);
}

bool reference_matches_location_terms(const ParsedReferenceFilter& filter,
                                      const ReferenceLocationFacts& facts) {
  bool any_positive = false;
  bool positive_held = false;
  for (const CompiledReferenceFilterTerm& term : filter.matchers) {
    if (!term.location || term.focused) continue;
    if (term.negated) {
      if (location_excludes(*term.location, facts)) return false;
      continue;
    }
    any_positive = true;
    if (!positive_held) positive_held = location_holds(*term.location, facts);
  }
  // Without positive location terms there is nothing to satisfy, so a reference that no negated
  // term excluded passes.
  return !any_positive || positive_held;
}

bool reference_matches_focused_terms(const ParsedReferenceFilter& filter, ReferenceKind kind,
                                     std::string_view name, const ReferenceLocationFacts& facts) {
  for (const CompiledReferenceFilterTerm& term : filter.matchers) {
    if (!term.focused) continue;
    // A term with a location is judged by that alone; its name matcher and selector are not
    // consulted.
    bool selects = term.location ? location_holds(*term.location, facts)
                                 : term_matches_reference_name(term, kind, name);
    if (selects) return true;
  }
  return false;
}

}  // namespace vellumark
