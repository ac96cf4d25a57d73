#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosting/inbox_cursor.h"

namespace vellumark::hosting {

// The five searches of the inbox, always handled in this order. Each names one aliased search
// of the query, one member of the cursor and one member of the answer's `data`.
enum class InboxRole { authored, assigned, review, involved, all };

inline constexpr std::array<InboxRole, 5> kInboxRoles{InboxRole::authored, InboxRole::assigned,
                                                      InboxRole::review, InboxRole::involved,
                                                      InboxRole::all};

std::string_view inbox_role_name(InboxRole role);
InboxRoleCursor& role_cursor(InboxSearchCursor& cursor, InboxRole role);
const InboxRoleCursor& role_cursor(const InboxSearchCursor& cursor, InboxRole role);

// The four viewer roles without an organization, only `all` with one.
bool role_searched(InboxRole role, bool with_organization);

// "author:me" and "-author:me" in any letter case name the viewer ("@me"); others unchanged.
std::string normalize_author_filter(std::string_view filter);

struct InboxQueryScope {
  std::optional<std::string> organization;
  std::optional<std::string> repository;
  std::optional<std::string> search;
  bool closed = false;
  std::vector<std::string> authors;
};

// The one GraphQL document of a page: the viewer part, then one search per role this mode
// searches whose cursor member is not done.
std::string build_pull_request_search_query(const InboxSearchCursor& cursor,
                                            const InboxQueryScope& scope);

}  // namespace vellumark::hosting
