/*
 * Sorts user messages into typed prompts and injected text, and shortens the typed ones to a
 * preview. The text passes through fixed stages: control characters go first, then a leading
 * bracket tag is read, then white space is collapsed. The known openings and the transcript form
 * are compared only with that collapsed text, so line layout and extra spaces do not hide a match.
 * What is left is cut to the preview length.
 */
#include "agent_sessions/injected_context.h"

#include <array>

#include "text/ascii_case.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark::agent_sessions {
namespace {

constexpr std::size_t preview_characters = 96;

// Texts that the agent programs and memory or IDE tools send as user messages of their own.
constexpr std::array<std::string_view, 18> injected_prefixes{
    "You are Codex",
    "<turn_aborted>",
    "## Memory",
    "The following is the Codex agent history",
    "<permissions instructions>",
    ">>> TRANSCRIPT",
    "## Skills",
    "Hello memory agent",
    "<recommended_plugins>",
    "You are a Claude-Mem",
    "# AGENTS.md instructions",
    "Your previous response had no visible output",
    "<environment_context>",
    "[Your previous response had no visible output",
    "# Context from my IDE setup:",
    "<ide_opened_file>",
    "<observed_from_primary_session>",
    "<system-reminder>",
};

// Controls go without a trace (a tab between two words joins them), C1 controls included.
std::string without_control_characters(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) continue;
    // In UTF-8 the controls U+0080 to U+009F are 0xC2 and a byte from 0x80 to 0x9F, so both bytes
    // go. C2 85 is dropped, while C2 A0, a no-break space, is kept.
    if (byte == 0xC2 && at + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[at + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        ++at;
        continue;
      }
    }
    kept.push_back(text[at]);
  }
  return kept;
}

std::string_view without_leading_space(std::string_view text) {
  text.remove_prefix(leading_unicode_space(text));
  return text;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

enum class BracketTag { none, injected, user, other };

// A leading "[...]" that names who wrote the text; `rest` is what follows the "]".
BracketTag read_bracket_tag(std::string_view text, std::string_view& rest) {
  if (!text.starts_with('[')) return BracketTag::none;
  const std::size_t close = text.find(']');
  if (close == std::string_view::npos) return BracketTag::none;
  // Trimmed and in lower case, "[ User ]" gives the tag "user". An empty "[]" gives an empty tag,
  // which ends as other.
  const std::string tag = text::ascii_lowercase(trim_unicode_space(text.substr(1, close - 1)));
  // These are tested before the user tags, so a tag that holds both "message from user" and
  // "request interrupted" counts as injected.
  if (contains(tag, "non-user") || contains(tag, "not user input") ||
      contains(tag, "request interrupted") || contains(tag, "mode switch")) {
    return BracketTag::injected;
  }
  // A bare "user" must be the whole tag; "[user notes]" is other, and `rest` stays unset for it.
  if (contains(tag, "message from user") || tag == "user") {
    rest = without_leading_space(text.substr(close + 1));
    return BracketTag::user;
  }
  return BracketTag::other;
}

std::string collapse_white_space(std::string_view text) {
  std::string collapsed;
  for (std::string_view word : split_at_unicode_space(text)) {
    if (!collapsed.empty()) collapsed.push_back(' ');
    collapsed.append(word);
  }
  return collapsed;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool parse_transcript_line_prefix(std::string_view text) {
  if (!text.starts_with('[')) return false;
  const std::size_t close = text.find("] ");
  // "] " at position 1 means there is nothing between the brackets. For "[12] user: hi" it is at
  // 3, the digits are the 2 characters from 1, and the rest is "user: hi".
  if (close == std::string_view::npos || close < 2) return false;
  for (char c : text.substr(1, close - 1)) {
    if (!is_ascii_digit(c)) return false;
  }
  const std::string_view rest = text.substr(close + 2);
  if (rest.size() < 5) return false;
  return rest.starts_with("user:") || rest.starts_with("assistant:") ||
         rest.starts_with("system:") || rest.starts_with("tool ");
}

std::optional<std::string> is_injected_user_context(std::string_view text) {
  const std::string cleaned = without_control_characters(text);
  // `body` and `rest` are views into `cleaned`, which must therefore outlive them.
  std::string_view body = without_leading_space(cleaned);
  std::string_view rest;
  switch (read_bracket_tag(body, rest)) {
    case BracketTag::injected:
      return std::nullopt;
    case BracketTag::user:
      // Only the tag is taken off; the remaining text still goes through the checks below, so
      // "[user] <system-reminder>" counts as injected. A tag read as other stays in the preview.
      body = rest;
      break;
    case BracketTag::none:
    case BracketTag::other:
      break;
  }
  std::string collapsed = collapse_white_space(body);
  if (collapsed.empty()) return std::nullopt;
  for (std::string_view prefix : injected_prefixes) {
    if (collapsed.starts_with(prefix)) return std::nullopt;
  }
  if (parse_transcript_line_prefix(collapsed)) return std::nullopt;
  const std::string_view shown = text::first_characters(collapsed, preview_characters);
  // Equal byte sizes mean nothing was cut. The "…" comes on top of the 96 characters.
  if (shown.size() == collapsed.size()) return collapsed;
  return std::string(shown) + "…";
}

}  // namespace vellumark::agent_sessions
