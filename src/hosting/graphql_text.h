#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark::hosting {

// A text placed into a GraphQL document: a JSON string literal.
std::string graphql_string(std::string_view text);
// A cursor placed into a GraphQL document: a JSON string literal, or null.
std::string graphql_cursor(const std::optional<std::string>& cursor);

// The template with each "{}" replaced by the next value in turn; GraphQL's own braces never
// touch, so they are left as they are.
std::string fill_graphql_template(std::string_view pattern,
                                  std::initializer_list<std::string_view> values);

}  // namespace vellumark::hosting
