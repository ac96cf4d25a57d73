#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace vellumark::hosting {

// How one hosting operation records what it learnt about gh: its capability id, the sentence
// for each status, and the words of a failure message that show an answer gh's version cannot
// give (unsupported rather than unverified).
struct GhEvidenceRule {
  std::string_view capability;
  std::string_view supported;
  std::string_view unsupported;
  std::string_view unverified;
  std::span<const std::string_view> unsupported_words;
};

// The words of gh's failure for an answer its version cannot give, where a rule needs no others.
inline constexpr std::array<std::string_view, 1> kNotSupported{"does not support"};

// One record for the outcome of an attempt after gh was found: none for success, else its
// failure message, which the evidence only classifies.
void record_gh_outcome(const std::string& gh, const GhEvidenceRule& rule,
                       const std::string* failure);

template <class Result>
void record_gh_result(const std::string& gh, const GhEvidenceRule& rule, const Result& result) {
  record_gh_outcome(gh, rule, result ? nullptr : &result.error());
}

}  // namespace vellumark::hosting
