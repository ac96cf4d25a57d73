/*
 * Turns the raw bytes of a commit object into one record of NUL-ended fields, or into an error
 * text where the object's layout leaves room for more than one reading. The header lines are taken
 * one by one in a fixed order, the author line is split into name, email and time, and the message
 * is then checked and joined on. Until the record is built, the author's parts are views into the
 * caller's bytes.
 */
#include "history/commit_object_fields.h"

#include <algorithm>
#include <array>
#include <optional>

#include "git_command/verbs/git_rev_parse.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// Only messages whose git subject is their first line, unchanged, are rebuilt here.
bool canonical_message(std::string_view raw) {
  if (raw.find('\0') != std::string_view::npos || raw.find('\r') != std::string_view::npos)
    return false;
  // The subject here is the first line, which would be empty, while git skips leading blank lines.
  if (raw.starts_with('\n')) return false;
  std::string_view trimmed = raw;
  while (trimmed.ends_with('\n')) trimmed.remove_suffix(1);
  const auto line_end = trimmed.find('\n');
  const std::string_view subject = trimmed.substr(0, line_end);
  if (leading_unicode_space(subject) != 0 || trailing_unicode_space(subject) != 0) return false;
  if (line_end == std::string_view::npos) return true;
  // git joins the lines up to the first blank one into its subject: "Fix a\nand b" gives "Fix a
  // and b", so a second line must be empty.
  return trimmed.substr(line_end + 1).starts_with('\n');
}

std::string_view message_subject(std::string_view raw) {
  while (raw.ends_with('\n')) raw.remove_suffix(1);
  return raw.substr(0, raw.find('\n'));
}

bool plain_name_part(std::string_view text) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
  // Without the cast, UTF-8 bytes from 0x80 up could be negative and count as below 0x20.
  return std::ranges::none_of(text, [](char c) {
    return c == '<' || c == '>' || (static_cast<unsigned char>(c) < 0x20) || c == 0x7f;
  });
}

// "NAME <EMAIL> SECONDS +HHMM" with nothing git or libgit2 would read two ways.
struct Ident {
  std::string_view name;
  std::string_view email;
  std::int64_t seconds = 0;
};
// From "A B <a@b> 17 +0100", open is 3 and close is 8, so the email is the 3 bytes from 5, and the
// seconds are 17.
std::optional<Ident> plain_ident(std::string_view line) {
  const auto open = line.find(" <");
  const auto close = line.find("> ");
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return std::nullopt;
  Ident ident{line.substr(0, open), line.substr(open + 2, close - open - 2)};
  // An empty email is let through, an empty name is not. Spaces inside are allowed in the name
  // only.
  if (!plain_name_part(ident.name) || ident.email.find(' ') != std::string_view::npos ||
      (!ident.email.empty() && !plain_name_part(ident.email)))
    return std::nullopt;
  std::string_view when = line.substr(close + 2);
  const auto space = when.find(' ');
  // At most 18 digits, so the sum below cannot overflow 64 bits.
  if (space == 0 || space == std::string_view::npos || space > 18) return std::nullopt;
  for (char c : when.substr(0, space)) {
    if (c < '0' || c > '9') return std::nullopt;
    ident.seconds = ident.seconds * 10 + (c - '0');
  }
  // The zone is checked for its form, then dropped: the record keeps the seconds alone.
  std::string_view zone = when.substr(space + 1);
  if (zone.size() != 5 || (zone[0] != '+' && zone[0] != '-') ||
      !std::ranges::all_of(zone.substr(1), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return ident;
}

std::expected<std::string, std::string_view> canonical_history_fields(
    std::string_view id, std::string_view parents, std::string_view author_name,
    std::string_view author_email, std::int64_t authored_at, std::string_view raw_message) {
  if (!text::is_valid_utf8(raw_message))
    return std::unexpected("commit message is not valid UTF-8");
  if (!canonical_message(raw_message))
    return std::unexpected("Noncanonical message formatting requires CLI");
  if (!text::is_valid_utf8(author_name) || !text::is_valid_utf8(author_email))
    return std::unexpected("commit author is not valid UTF-8");
  const std::string time = std::to_string(authored_at);
  const std::array<std::string_view, 7> fields = {
      id, parents, author_name, author_email, time, message_subject(raw_message), raw_message};
  std::string record;
  for (std::string_view field : fields) {
    if (field.find('\0') != std::string_view::npos)
      return std::unexpected("Unsupported history field encoding");
    record += field;
    // The last field and empty ones end in NUL too, so a commit without parents keeps its fields
    // in place.
    record += '\0';
  }
  return record;
}

}  // namespace

std::expected<std::string, std::string_view> history_fields_of_commit_object(
    std::string_view id, std::string_view object) {
  constexpr std::string_view kOther = "Unusual commit headers require CLI";
  const auto headers_end = object.find("\n\n");
  if (headers_end == std::string_view::npos) return std::unexpected(kOther);
  // Keeps the last header's newline, so each find below succeeds and `end + 1` never wraps.
  std::string_view headers = object.substr(0, headers_end + 1);
  std::string parents;
  std::optional<Ident> author;
  bool tree = false;
  bool committer = false;
  while (!headers.empty()) {
    const auto end = headers.find('\n');
    std::string_view line = headers.substr(0, end);
    headers.remove_prefix(end + 1);
    if (line.starts_with(' ')) continue;  // a signature's or merge tag's further lines
    if (!tree) {
      if (!line.starts_with("tree ") || !is_full_object_id(line.substr(5)))
        return std::unexpected(kOther);
      tree = true;
    } else if (line.starts_with("parent ")) {
      std::string_view parent = line.substr(7);
      // Parents must come before the author, each once.
      if (author || !is_full_object_id(parent) || parents.find(parent) != std::string::npos)
        return std::unexpected(kOther);
      if (!parents.empty()) parents += ' ';
      parents += parent;
    } else if (line.starts_with("author ")) {
      if (author) return std::unexpected(kOther);
      author = plain_ident(line.substr(7));
      if (!author) return std::unexpected("Unusual commit author requires CLI");
    } else if (line.starts_with("committer ")) {
      if (!author || committer) return std::unexpected(kOther);
      committer = true;
    } else if (line.starts_with("encoding ")) {
      return std::unexpected("Encoded commit messages require CLI");
    } else if (!committer) {
      // Unknown headers are refused before the committer; after it they are passed over, as a
      // signature is.
      return std::unexpected(kOther);
    }
  }
  if (!author || !committer) return std::unexpected(kOther);
  return canonical_history_fields(id, parents, author->name, author->email, author->seconds,
                                  object.substr(headers_end + 2));
}

}  // namespace vellumark
