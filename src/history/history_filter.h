#pragma once

// The history-only words of a filter text ("msg:", "sha:", "author:"), compiled once per command
// call and then tested on each commit record.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "errors/app_error.h"
#include "history/history_commit.h"

namespace re2 {
class RE2;
}

namespace vellumark {

// What a term looks for.
struct AnyPattern {};
struct SubstringPattern {
  std::string lowered;  // stored in lower case
};
struct RegexPattern {
  // Shared so that every "author:me" word of one text uses the one compiled identity.
  std::shared_ptr<const re2::RE2> expression;
};
using TermPattern = std::variant<AnyPattern, SubstringPattern, RegexPattern>;

struct HistoryFilterTerm {
  TermPattern pattern;
  bool negated = false;
};

struct HistoryFilter {
  std::vector<HistoryFilterTerm> author_terms;
  std::vector<HistoryFilterTerm> message_terms;
  std::vector<HistoryFilterTerm> id_terms;
  // True when the filter passes every commit without looking at it.
  bool empty() const { return author_terms.empty() && message_terms.empty() && id_terms.empty(); }
  bool has_terms() const { return !empty(); }
};

// The one author identity of a compilation: filled by the first "author:me" word, copied to
// every later one.
using AuthorIdentitySlot = std::optional<TermPattern>;

// What the "author:me" lookup learnt about git, for the capability evidence store.
struct AuthorIdentityEvidence {
  std::string git_path;
  bool supported = false;
  std::string evidence;
};
using AuthorIdentityEvidenceSink = std::function<void(const AuthorIdentityEvidence&)>;

// Words of the filter text; "msg:" and "author:" values keep the words that follow them until
// the next selector.
std::vector<std::string> tokenize_history_query(std::string_view query);

// The history terms of the text, or the first error (GitFailed). `evidence` receives the outcome
// of each "author:me" lookup; none drops it.
Result<HistoryFilter> compile_history_filter(const std::filesystem::path& repository,
                                             std::string_view query,
                                             const AuthorIdentityEvidenceSink& evidence = {});

// "*" and ".*" match anything, "/…/" is a case-insensitive expression, anything else a
// case-insensitive substring. `raw_word` only appears in the error text.
Result<TermPattern> compile_term_pattern(std::string_view value, std::string_view raw_word);

// compile_term_pattern, except that "me" (any ASCII case) is the repository's author identity.
Result<TermPattern> compile_author_term(const std::filesystem::path& repository,
                                        std::string_view value, std::string_view raw_word,
                                        AuthorIdentitySlot& identity,
                                        const AuthorIdentityEvidenceSink& evidence = {});

bool history_filter_matches(const HistoryFilter& filter, const HistoryCommit& commit);
bool term_pattern_matches(const TermPattern& pattern, std::string_view text);

}  // namespace vellumark
