/*
 * Compiles the sha, msg and author words of a history query into terms and tests commits against
 * them. The query is cut into tokens, each token is read as a filter word, and its value becomes a
 * pattern that matches anything, a lowercase substring or an RE2 expression.
 * `compile_history_filter` fails on the first bad value, so `history_filter_matches` works on
 * compiled patterns alone and cannot fail. The value "me" of an author word is resolved through
 * git.
 */
#include "history/history_filter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include <re2/re2.h>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_var.h"
#include "history/history_filter_words.h"
#include "reference_filter/reference_filter.h"
#include "text/ascii_case.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {

namespace {

constexpr std::string_view kShaError = "SHA filters need 4 to 40 hexadecimal characters";
constexpr std::string_view kAuthorMeError =
    "Cannot resolve author:me. Check this repository's Git author name and email configuration.";
constexpr std::string_view kAuthorMeSupported =
    "Git returned a valid effective author identity for history filtering.";
constexpr std::string_view kAuthorMeUnverified =
    "Could not resolve the repository's effective Git author identity. Other history filters "
    "remain available.";

// User expressions are tested on every commit: RE2 matches in linear time, and the memory cap
// refuses expressions that would compile to something huge.
Result<std::shared_ptr<const re2::RE2>> build_expression(const std::string& pattern) {
  RE2::Options options;
  options.set_case_sensitive(false);
  // RE2 would otherwise log a bad expression itself; the message goes back to the caller instead.
  options.set_log_errors(false);
  options.set_max_mem(kReferenceFilterRegexMemory);
  auto expression = std::make_shared<const re2::RE2>(pattern, options);
  if (!expression->ok()) return std::unexpected(AppError::git_failed(expression->error()));
  return expression;
}

// Tested before the value is compiled, so "*" and "/abc/" are refused for sha words, and the terms
// that pass are plain substrings.
bool is_sha_value(std::string_view value) {
  return value.size() >= 4 && value.size() <= 40 &&
         std::ranges::all_of(value, text::is_ascii_hex_digit);
}

const AuthorIdentityEvidenceSink record_author_identity = [](const AuthorIdentityEvidence& seen) {
  record_tool_capability("git", seen.git_path, "git_history_author_identity",
                         seen.supported ? "supported" : "unverified", seen.evidence);
};

bool is_author_me(std::string_view value) {
  if (value.size() != 2) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(value[0]) == 'm' && lower(value[1]) == 'e';
}

// Finds the author identity git would use and turns it into a pattern. The slot is filled only on
// success, so several "author:me" words in one query run git once.
Result<TermPattern> resolve_author_me(const std::filesystem::path& repository,
                                      AuthorIdentitySlot& identity,
                                      const AuthorIdentityEvidenceSink& evidence) {
  if (identity) return *identity;
  const std::filesystem::path git = VM_TRY(git_program_path());
  // Called once for each outcome after git was run, failures included, and does nothing without a
  // sink.
  auto report = [&](bool supported) {
    if (!evidence) return;
    evidence({git.string(), supported,
              std::string(supported ? kAuthorMeSupported : kAuthorMeUnverified)});
  };
  const auto output = run_git(author_identity_run(repository));
  if (!output) {
    report(false);
    return std::unexpected(output.error());
  }
  // A failed exit and output that cannot be parsed are treated alike: no author, so the word is
  // refused below.
  const auto author =
      output->succeeded() ? parse_author_identity(output->stdout_bytes) : std::nullopt;
  std::optional<std::shared_ptr<const re2::RE2>> expression;
  if (author) {
    // Either half of the identity is enough: for name N and e-mail E, both "N <other>" and "Other
    // <E>" match. Quoting makes a dot in the address a plain dot. The anchors are needed because
    // `term_pattern_matches` accepts a match anywhere in the text, and without them a longer name
    // ending in N would pass.
    auto built = build_expression("^(?:" + RE2::QuoteMeta(author->name) + " <.*>|.* <" +
                                  RE2::QuoteMeta(author->email) + ">)$");
    if (built) expression = std::move(*built);
  }
  // Reported before the return below, so that an identity that could not be resolved is recorded
  // as well.
  report(expression.has_value());
  if (!expression) return std::unexpected(AppError::refused(std::string(kAuthorMeError)));
  identity = TermPattern(RegexPattern{std::move(*expression)});
  return *identity;
}

bool id_term_matches(const HistoryFilterTerm& term, std::string_view id) {
  if (const auto* substring = std::get_if<SubstringPattern>(&term.pattern)) {
    // An id has to start with the digits, where other substring terms match anywhere: "abcd" finds
    // the id "abcd12…" but not "12abcd…".
    return lowercase_reference_text(id).starts_with(substring->lowered);
  }
  return term_pattern_matches(term.pattern, id);
}

}  // namespace

// Splits at Unicode white space, then joins the words of a value that may hold spaces. Joined
// words are separated by one plain space, however much white space stood between them in the
// query.
std::vector<std::string> tokenize_history_query(std::string_view query) {
  std::vector<std::string> tokens;
  const auto words = split_at_unicode_space(query);
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string token(words[i]);
    if (word_starts_joined_value(words[i])) {
      // The word that stops the value is left for the outer loop, which makes it a token of its
      // own. The inner step moves `i` past the words already taken.
      while (i + 1 < words.size() && !word_stops_joined_value(words[i + 1])) {
        token += ' ';
        token += words[++i];
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// The raw word serves only the error message, so that the user sees which word of the query was
// refused.
Result<TermPattern> compile_term_pattern(std::string_view value, std::string_view raw_word) {
  if (value == "*" || value == ".*") return AnyPattern{};
  // The size test keeps a lone "/" from counting as both slashes; it is searched as text. "//"
  // holds an empty expression, which matches everything.
  if (value.size() >= 2 && value.front() == '/' && value.back() == '/') {
    auto expression = build_expression(std::string(value.substr(1, value.size() - 2)));
    if (!expression) {
      return std::unexpected(AppError::refused("invalid regular expression in `" +
                                               std::string(raw_word) +
                                               "`: " + expression.error().payload()));
    }
    return RegexPattern{std::move(*expression)};
  }
  return SubstringPattern{lowercase_reference_text(value)};
}

// "me" is taken before the general patterns, so an author whose name contains "me" has to be
// looked for with an expression such as "/me/".
Result<TermPattern> compile_author_term(const std::filesystem::path& repository,
                                        std::string_view value, std::string_view raw_word,
                                        AuthorIdentitySlot& identity,
                                        const AuthorIdentityEvidenceSink& evidence) {
  if (is_author_me(value)) return resolve_author_me(repository, identity, evidence);
  return compile_term_pattern(value, raw_word);
}

Result<HistoryFilter> compile_history_filter(const std::filesystem::path& repository,
                                             std::string_view query,
                                             const AuthorIdentityEvidenceSink& observer) {
  // Without an observer of its own, what "author:me" learns goes to the evidence store.
  const AuthorIdentityEvidenceSink& evidence = observer ? observer : record_author_identity;
  HistoryFilter filter;
  // Lives for one compilation, so a changed git configuration is seen by the next query.
  AuthorIdentitySlot identity;
  for (const std::string& token : tokenize_history_query(query)) {
    const FilterWord word = read_filter_word(token);
    // Words without a selector, smart words and a selector still without its value add no term and
    // no error.
    if (!word.selector || word.smart || word.value.empty()) continue;
    if (*word.selector == "sha") {
      if (!is_sha_value(word.value)) {
        // One bad value fails the whole query instead of being left out, which would show commits
        // the user meant to exclude.
        return std::unexpected(AppError::refused(std::string(kShaError)));
      }
      filter.id_terms.push_back({VM_TRY(compile_term_pattern(word.value, token)), word.negated});
    } else if (*word.selector == "msg") {
      filter.message_terms.push_back(
          {VM_TRY(compile_term_pattern(word.value, token)), word.negated});
    } else if (*word.selector == "author") {
      filter.author_terms.push_back(
          {VM_TRY(compile_author_term(repository, word.value, token, identity, evidence)),
           word.negated});
    }
  }
  return filter;
}

bool term_pattern_matches(const TermPattern& pattern, std::string_view text) {
  if (std::holds_alternative<AnyPattern>(pattern)) return true;
  if (const auto* substring = std::get_if<SubstringPattern>(&pattern)) {
    return lowercase_reference_text(text).find(substring->lowered) != std::string::npos;
  }
  const auto& regex = std::get<RegexPattern>(pattern);
  // The expression may match any part of the text, so a pattern for the whole text needs its own
  // anchors. Case is ignored, as set in `build_expression`.
  return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *regex.expression);
}

// Negated terms exclude first, each on its own. Positive id terms then form one required group,
// and positive author and message terms together another. With the sha abcd, the author ann and
// the message fix, a commit needs an id starting with "abcd" and either ann as author or "fix" in
// its body.
bool history_filter_matches(const HistoryFilter& filter, const HistoryCommit& commit) {
  if (filter.empty()) return true;
  // The expression for "author:me" is written against exactly this shape, name, space and e-mail
  // in angle brackets, so the two have to change together.
  const std::string author = commit.author.name + " <" + commit.author.email + ">";
  auto negated_match = [](const std::vector<HistoryFilterTerm>& terms, auto&& matches) {
    return std::ranges::any_of(terms,
                               [&](const auto& term) { return term.negated && matches(term); });
  };
  // Tells a group without positive terms, which asks for nothing, from one whose positive terms
  // all failed.
  auto positive = [](const std::vector<HistoryFilterTerm>& terms) {
    return std::ranges::any_of(terms, [](const auto& term) { return !term.negated; });
  };
  auto positive_match = [](const std::vector<HistoryFilterTerm>& terms, auto&& matches) {
    return std::ranges::any_of(terms,
                               [&](const auto& term) { return !term.negated && matches(term); });
  };
  auto on_author = [&](const HistoryFilterTerm& term) {
    return term_pattern_matches(term.pattern, author);
  };
  auto on_body = [&](const HistoryFilterTerm& term) {
    return term_pattern_matches(term.pattern, commit.body);
  };
  auto on_id = [&](const HistoryFilterTerm& term) { return id_term_matches(term, commit.id); };

  if (negated_match(filter.author_terms, on_author)) return false;
  if (negated_match(filter.message_terms, on_body)) return false;
  if (negated_match(filter.id_terms, on_id)) return false;
  // Several positive ids are alternatives, since one commit has only one id.
  if (positive(filter.id_terms) && !positive_match(filter.id_terms, on_id)) return false;
  if (positive(filter.author_terms) || positive(filter.message_terms)) {
    return positive_match(filter.author_terms, on_author) ||
           positive_match(filter.message_terms, on_body);
  }
  // No author or message was asked for and nothing excluded the commit, so a filter of negated
  // terms alone keeps it.
  return true;
}

}  // namespace vellumark
