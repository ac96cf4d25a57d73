#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark::hosting {

// Where one pull request inbox search goes on: GitHub's end cursor of its last delivered page
// (none before the first), and whether it has no page left.
struct InboxRoleCursor {
  std::optional<std::string> after;
  bool done = false;

  friend bool operator==(const InboxRoleCursor&, const InboxRoleCursor&) = default;
};

// The paging state of the whole inbox, one search per role; it travels to the interface and
// back as compact JSON text the interface does not look into.
struct InboxSearchCursor {
  InboxRoleCursor authored;
  InboxRoleCursor assigned;
  InboxRoleCursor review;
  InboxRoleCursor involved;
  InboxRoleCursor all;

  friend bool operator==(const InboxSearchCursor&, const InboxSearchCursor&) = default;
};

inline constexpr std::string_view kUnsupportedCursor = "Unsupported GitHub pagination cursor.";

// Reads the text strictly: one object of the five members (`all` may be missing) or an array of
// five (or four), each role an object of `after` and `done` or an array of two; unknown or
// repeated keys and text after the value are refused. Every refusal is kUnsupportedCursor.
std::expected<InboxSearchCursor, std::string> parse_inbox_search_cursor_text(std::string_view text);

// The compact text: the five roles in order, each with `after` then `done`.
std::string inbox_search_cursor_text(const InboxSearchCursor& cursor);

}  // namespace vellumark::hosting
