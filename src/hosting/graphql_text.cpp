/*
 * Turns values into GraphQL literals and puts them into query templates.
 */
#include "hosting/graphql_text.h"

#include <nlohmann/json.hpp>

namespace vellumark::hosting {

std::string graphql_string(std::string_view text) {
  // The replace handler substitutes U+FFFD for invalid UTF-8, where the default handler would
  // throw.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string graphql_cursor(const std::optional<std::string>& cursor) {
  return cursor ? graphql_string(*cursor) : "null";
}

std::string fill_graphql_template(std::string_view pattern,
                                  std::initializer_list<std::string_view> values) {
  std::string filled;
  filled.reserve(pattern.size() + 256);
  const auto* value = values.begin();
  std::size_t at = 0;
  while (at < pattern.size()) {
    const std::size_t placeholder = pattern.find("{}", at);
    // Once the values run out the rest is copied as it stands: "a{}b{}" with the one value "x"
    // gives "axb{}". Surplus values are ignored.
    if (placeholder == std::string_view::npos || value == values.end()) break;
    filled.append(pattern.substr(at, placeholder - at));
    filled.append(*value++);
    at = placeholder + 2;
  }
  filled.append(pattern.substr(at));
  return filled;
}

}  // namespace vellumark::hosting
