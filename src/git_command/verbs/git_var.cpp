/*
 * Builds the git runs that print an identity line and takes such a line apart. The parser works
 * from the right: the last "> " cuts off the date, the last " <" before it parts name from e-mail,
 * and the two predicates then vet the date's words. The date is only checked, not returned.
 */
#include "git_command/verbs/git_var.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

bool is_signed_decimal_int64(std::string_view word) {
  std::string_view digits = word;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  std::int64_t value = 0;
  // std::from_chars reads a leading minus but no plus, so the sign is dropped and only a minus put
  // back: "+5" is parsed as "5". A number beyond 64 bits fails through the error code.
  const std::string text = word.front() == '-' ? "-" + std::string(digits) : std::string(digits);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool is_time_zone(std::string_view word) {
  return word.size() == 5 && (word[0] == '+' || word[0] == '-') &&
         std::all_of(word.begin() + 1, word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<AuthorIdentity> parse_author_identity(std::string_view output) {
  if (!text::is_valid_utf8(output)) return std::nullopt;
  const std::string_view trimmed = trim_unicode_space(output);
  // "A <b> 1700000000 +0100" splits into "A <b" and "1700000000 +0100"; the next split gives "A"
  // and "b". Searching from the end keeps an earlier " <" inside the name.
  const auto date_split = trimmed.rfind("> ");
  if (date_split == std::string_view::npos) return std::nullopt;
  const std::string_view identity = trimmed.substr(0, date_split);
  const std::string_view date = trimmed.substr(date_split + 2);
  const auto email_split = identity.rfind(" <");
  if (email_split == std::string_view::npos) return std::nullopt;
  AuthorIdentity author{std::string(identity.substr(0, email_split)),
                        std::string(identity.substr(email_split + 2))};
  if (author.name.empty() || author.email.empty() || text::has_control_character(identity)) {
    return std::nullopt;
  }
  const auto date_words = split_at_unicode_space(date);
  if (date_words.size() != 2 || !is_signed_decimal_int64(date_words[0]) ||
      !is_time_zone(date_words[1])) {
    return std::nullopt;
  }
  return author;
}

GitRun author_identity_run(const std::filesystem::path& repository) {
  GitRun run;
  run.repository = repository;
  run.arguments = {"var", "GIT_AUTHOR_IDENT"};
  return run;
}

GitRun committer_identity_run(const std::filesystem::path& repository) {
  GitRun run;
  run.repository = repository;
  run.arguments = {"var", "GIT_COMMITTER_IDENT"};
  return run;
}

}  // namespace vellumark
