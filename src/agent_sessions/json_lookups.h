#pragma once

// Lookups in parsed records that never throw: a missing member, or a member of another type, is
// simply absent.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vellumark::agent_sessions {

inline const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

inline const std::string* string_member(const nlohmann::json& object, const char* key) {
  const nlohmann::json* found = member(object, key);
  return found != nullptr && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

// Whether the value is the text wanted.
inline bool is_text(const nlohmann::json* value, std::string_view wanted) {
  return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == wanted;
}

}  // namespace vellumark::agent_sessions
