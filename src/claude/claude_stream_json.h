#pragma once

// Lookups in parsed lines and transcript records that never throw: a missing member, or a
// member of another type, is simply absent. Templates, so ordered lines and plain records
// share them.

#include <string>
#include <string_view>

namespace vellumark::claude {

template <typename Json>
const Json* json_member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

template <typename Json>
const Json* json_member(const Json* object, const char* key) {
  return object == nullptr ? nullptr : json_member(*object, key);
}

template <typename Json>
const std::string* json_string(const Json* value) {
  return value != nullptr && value->is_string() ? &value->template get_ref<const std::string&>()
                                                : nullptr;
}

template <typename Json>
const std::string* json_string_member(const Json& object, const char* key) {
  return json_string(json_member(object, key));
}

template <typename Json>
bool json_string_is(const Json* value, std::string_view expected) {
  const std::string* text = json_string(value);
  return text != nullptr && *text == expected;
}

template <typename Json>
bool json_is_true(const Json* value) {
  return value != nullptr && value->is_boolean() && value->template get<bool>();
}

}  // namespace vellumark::claude
