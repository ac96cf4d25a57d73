#pragma once

// JSON text of a test's value, byte for byte as nlohmann's compact dump() writes it. The library
// escapes a string one byte at a time, which unoptimised and under the sanitizers takes seconds
// for the megabytes that tests of size limits send; a string that repeats one byte that needs no
// escape is copied whole instead.

#include <cstring>
#include <string>

namespace vellumark::testing {

// A byte that JSON text carries as it is.
inline bool written_unescaped(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value >= 0x20 && value < 0x80 && byte != '"' && byte != '\\';
}

// `value` is an nlohmann::json or an nlohmann::ordered_json.
template <typename Json>
std::string json_text(const Json& value) {
  if (value.is_object() || value.is_array()) {
    const bool object = value.is_object();
    std::string text(1, object ? '{' : '[');
    bool first = true;
    for (auto item = value.begin(); item != value.end(); ++item) {
      if (!first) text += ',';
      first = false;
      if (object) text += Json(item.key()).dump() + ':';
      text += json_text(*item);
    }
    return text + (object ? '}' : ']');
  }
  if (value.is_string()) {
    const auto& bytes = value.template get_ref<const std::string&>();
    // Equal to itself moved by one byte: every byte is the first one.
    if (bytes.size() > 1 && written_unescaped(bytes[0]) &&
        std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0)
      return '"' + bytes + '"';
  }
  return value.dump();
}

}  // namespace vellumark::testing
