#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/argument_enums.h"
#include "records/json_node.h"

namespace vellumark::records {

// A decoded value, or the inner failure message (with its text position for values of a record
// read from JSON text).
template <class T>
using Decoded = std::expected<T, std::string>;

Decoded<std::string> decode_string(const JsonNode& node);
Decoded<std::string> decode_path(const JsonNode& node);
Decoded<bool> decode_boolean(const JsonNode& node);
Decoded<std::uint64_t> decode_u64(const JsonNode& node);
Decoded<std::uint32_t> decode_u32(const JsonNode& node);
Decoded<std::uint16_t> decode_u16(const JsonNode& node);
Decoded<std::uint8_t> decode_u8(const JsonNode& node);
Decoded<std::size_t> decode_usize(const JsonNode& node);
Decoded<std::int64_t> decode_i64(const JsonNode& node);
Decoded<std::vector<std::string>> decode_string_list(const JsonNode& node);
Decoded<std::vector<std::string>> decode_path_list(const JsonNode& node);
Decoded<std::string> decode_bytes(const JsonNode& node);  // the bytes of [137,80,...]
Decoded<nlohmann::ordered_json> decode_json_value(const JsonNode& node);  // any value
Decoded<nlohmann::ordered_json> decode_json_map(const JsonNode& node);    // an object
// A variant name, or an object whose single key names a variant and holds null.
Decoded<std::size_t> decode_enum(const JsonNode& node, const EnumSpec& spec);

// decode_enum as a decoder of one argument.
inline auto enum_decoding(const EnumSpec& spec) {
  return [&spec](const JsonNode& node) { return decode_enum(node, spec); };
}

// A decoder that also accepts null, as an absent value (elements such as "list of text or none").
template <class Decode>
auto nullable(Decode decode) {
  using Value = typename std::invoke_result_t<Decode, const JsonNode&>::value_type;
  return [decode](const JsonNode& node) -> Decoded<std::optional<Value>> {
    if (node.value->is_null()) return std::optional<Value>();
    auto value = decode(node);
    if (!value) return std::unexpected(std::move(value.error()));
    return std::optional<Value>(std::move(*value));
  };
}

// Lists read from arguments reserve room ahead, but for no more than this many bytes.
inline constexpr std::size_t kListReserveLimitBytes = std::size_t{1} << 20;

// A JSON array, each element read by decode_element(const JsonNode&) -> Decoded<T>.
template <class DecodeElement>
auto decode_list(const JsonNode& node, DecodeElement decode_element) -> Decoded<
    std::vector<typename std::invoke_result_t<DecodeElement, const JsonNode&>::value_type>> {
  using Element = typename std::invoke_result_t<DecodeElement, const JsonNode&>::value_type;
  if (!node.value->is_array()) return std::unexpected(invalid_type(node, "a sequence"));
  std::vector<Element> out;
  std::size_t count = node.value->size();
  if (!node.text_positions) out.reserve(std::min(count, kListReserveLimitBytes / sizeof(Element)));
  for (std::size_t i = 0; i < count; ++i) {
    auto element = decode_element(node.child(i));
    if (!element) return std::unexpected(std::move(element.error()));
    out.push_back(std::move(*element));
  }
  return out;
}

}  // namespace vellumark::records
