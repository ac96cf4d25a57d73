/*
 * Converts the inbox paging state to JSON text and back. Reading goes from text to parsed JSON,
 * then to a cursor, then to one role at a time; the inner readers report failure as an empty
 * optional, and only the public function turns that into kUnsupportedCursor. Objects and
 * positional arrays are both accepted, even mixed between levels, but the writer emits objects
 * only. The order of kRoles ties names, array positions and struct members together.
 */
#include "hosting/inbox_cursor.h"

#include <array>

#include <nlohmann/json.hpp>

#include "records/json_text.h"

namespace vellumark::hosting {
namespace {

using OrderedJson = nlohmann::ordered_json;

// This order must match the member list in role_of: an index found here selects the member there,
// and it is also the position in the array form.
constexpr std::array<std::string_view, 5> kRoles{"authored", "assigned", "review", "involved",
                                                 "all"};

// The index is not checked, so callers keep it in 0 to 4.
InboxRoleCursor* role_of(InboxSearchCursor& cursor, std::size_t index) {
  std::array<InboxRoleCursor*, 5> roles{&cursor.authored, &cursor.assigned, &cursor.review,
                                        &cursor.involved, &cursor.all};
  return roles[index];
}

// Null is valid and leaves `after` empty, the state before the first page; a value that is neither
// null nor a string is refused.
bool read_after(const OrderedJson& value, InboxRoleCursor& role) {
  if (value.is_null()) return true;
  if (!value.is_string()) return false;
  role.after = value.get<std::string>();
  return true;
}

std::optional<InboxRoleCursor> read_role(const OrderedJson& value) {
  InboxRoleCursor role;
  if (value.is_array()) {
    // The size is tested first, so the two element reads stay in range. For example, ["abc",false]
    // gives after "abc" and done false.
    if (value.size() != 2 || !read_after(value[0], role) || !value[1].is_boolean()) {
      return std::nullopt;
    }
    role.done = value[1].get<bool>();
    return role;
  }
  if (!value.is_object()) return std::nullopt;
  bool has_done = false;
  for (const auto& [key, member] : value.items()) {
    if (key == "after") {
      if (!read_after(member, role)) return std::nullopt;
    } else if (key == "done" && member.is_boolean()) {
      role.done = member.get<bool>();
      has_done = true;
    } else {
      return std::nullopt;
    }
  }
  // `done` is required in the object form, while a missing `after` is taken as no cursor:
  // {"done":true} is accepted and {"after":"abc"} is not.
  if (!has_done) return std::nullopt;
  return role;
}

std::optional<InboxSearchCursor> read_cursor(const OrderedJson& value) {
  InboxSearchCursor cursor;
  if (value.is_array()) {
    // With four elements index 4 is never written, so `all` keeps its defaults and starts from the
    // first page.
    if (value.size() != 4 && value.size() != 5) return std::nullopt;
    for (std::size_t index = 0; index < value.size(); ++index) {
      auto role = read_role(value[index]);
      if (!role) return std::nullopt;
      *role_of(cursor, index) = std::move(*role);
    }
    return cursor;
  }
  if (!value.is_object()) return std::nullopt;
  // Marks which roles were present, because a role left at its defaults looks the same as one that
  // was never given.
  std::array<bool, 5> seen{};
  for (const auto& [key, member] : value.items()) {
    auto known = std::ranges::find(kRoles, key);
    if (known == kRoles.end()) return std::nullopt;
    auto index = static_cast<std::size_t>(known - kRoles.begin());
    auto role = read_role(member);
    if (!role) return std::nullopt;
    *role_of(cursor, index) = std::move(*role);
    seen[index] = true;
  }
  // `all` may be missing: that search starts afresh.
  if (!seen[0] || !seen[1] || !seen[2] || !seen[3]) return std::nullopt;
  return cursor;
}

}  // namespace

std::expected<InboxSearchCursor, std::string> parse_inbox_search_cursor_text(
    std::string_view text) {
  // A repeated key anywhere is refused by the reader itself.
  auto parsed = records::parse_json_text(text, records::DuplicateKeys::Refuse);
  if (!parsed) return std::unexpected(std::string(kUnsupportedCursor));
  auto cursor = read_cursor(parsed->value);
  if (!cursor) return std::unexpected(std::string(kUnsupportedCursor));
  return std::move(*cursor);
}

std::string inbox_search_cursor_text(const InboxSearchCursor& cursor) {
  OrderedJson written = OrderedJson::object();
  // role_of hands out mutable pointers, so it needs a non-const cursor to work on.
  InboxSearchCursor copy = cursor;
  for (std::size_t index = 0; index < kRoles.size(); ++index) {
    const InboxRoleCursor& role = *role_of(copy, index);
    OrderedJson member = OrderedJson::object();
    member["after"] = role.after ? OrderedJson(*role.after) : OrderedJson(nullptr);
    member["done"] = role.done;
    written[std::string(kRoles[index])] = std::move(member);
  }
  return written.dump();
}

}  // namespace vellumark::hosting
