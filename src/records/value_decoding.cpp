/*
 * Turns JSON nodes into C++ values, or into a failure message made from the node and what was
 * expected. A value of the wrong JSON kind gives invalid_type, while an integer outside the
 * target's range gives invalid_value. The unsigned decoders share one template, and the list
 * decoders hand an element decoder to decode_list, which stops at the first element that fails.
 */
#include "records/value_decoding.h"

#include <limits>

#include <fmt/format.h>

namespace vellumark::records {
namespace {

using Json = nlohmann::ordered_json;

// Integers within [0, max]; negative or larger ones are invalid values, anything else
// (fractions included) of the wrong type.
template <class Unsigned>
Decoded<Unsigned> decode_unsigned(const JsonNode& node, std::string_view expected) {
  const Json& value = *node.value;
  constexpr auto kMax = std::numeric_limits<Unsigned>::max();
  // is_number_integer() is true for unsigned values as well, so this test comes first: read as
  // int64, a number above the int64 maximum would turn negative.
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    // For u8, 255 passes and 256 is an invalid value.
    if (number > kMax) return std::unexpected(invalid_value(node, expected));
    return static_cast<Unsigned>(number);
  }
  if (value.is_number_integer()) {
    auto number = value.get<std::int64_t>();
    // The sign is tested before the cast: -1 as uint64 is 18446744073709551615, which equals kMax
    // for u64 and would pass.
    if (number < 0 || static_cast<std::uint64_t>(number) > kMax) {
      return std::unexpected(invalid_value(node, expected));
    }
    return static_cast<Unsigned>(number);
  }
  return std::unexpected(invalid_type(node, expected));
}

Decoded<std::string> decode_text(const JsonNode& node, std::string_view expected) {
  if (!node.value->is_string()) return std::unexpected(invalid_type(node, expected));
  return node.value->get<std::string>();
}

}  // namespace

Decoded<std::string> decode_string(const JsonNode& node) { return decode_text(node, "a string"); }

Decoded<std::string> decode_path(const JsonNode& node) { return decode_text(node, "path string"); }

Decoded<bool> decode_boolean(const JsonNode& node) {
  if (!node.value->is_boolean()) return std::unexpected(invalid_type(node, "a boolean"));
  return node.value->get<bool>();
}

Decoded<std::uint64_t> decode_u64(const JsonNode& node) {
  return decode_unsigned<std::uint64_t>(node, "u64");
}
Decoded<std::uint32_t> decode_u32(const JsonNode& node) {
  return decode_unsigned<std::uint32_t>(node, "u32");
}
Decoded<std::uint16_t> decode_u16(const JsonNode& node) {
  return decode_unsigned<std::uint16_t>(node, "u16");
}
Decoded<std::uint8_t> decode_u8(const JsonNode& node) {
  return decode_unsigned<std::uint8_t>(node, "u8");
}
Decoded<std::size_t> decode_usize(const JsonNode& node) {
  return decode_unsigned<std::size_t>(node, "usize");
}

Decoded<std::int64_t> decode_i64(const JsonNode& node) {
  const Json& value = *node.value;
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    // 9223372036854775807 passes; one more is refused here instead of wrapping to a negative
    // number.
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(invalid_value(node, "i64"));
    }
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::unexpected(invalid_type(node, "i64"));
}

Decoded<std::vector<std::string>> decode_string_list(const JsonNode& node) {
  return decode_list(node, decode_string);
}

Decoded<std::vector<std::string>> decode_path_list(const JsonNode& node) {
  return decode_list(node, decode_path);
}

Decoded<std::string> decode_bytes(const JsonNode& node) {
  // One element outside 0 to 255 fails the whole list. The resulting string may hold NUL bytes and
  // need not be valid UTF-8.
  auto bytes = decode_list(node, decode_u8);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return std::string(bytes->begin(), bytes->end());
}

Decoded<Json> decode_json_value(const JsonNode& node) { return *node.value; }

Decoded<Json> decode_json_map(const JsonNode& node) {
  if (!node.value->is_object()) return std::unexpected(invalid_type(node, "a map"));
  return *node.value;
}

// Returns the position in `spec.variants`, so the order of that list decides what the caller gets.
Decoded<std::size_t> decode_enum(const JsonNode& node, const EnumSpec& spec) {
  auto variant_index = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < spec.variants.size(); ++i) {
      if (spec.variants[i] == name) return i;
    }
    return std::nullopt;
  };
  auto unknown_variant = [&](std::string_view name) {
    if (spec.variants.empty()) {
      return fmt::format("unknown variant `{}`, there are no variants",
                         shortened_for_message(name));
    }
    return fmt::format("unknown variant `{}`, expected {}", shortened_for_message(name),
                       one_of(spec.variants));
  };

  const Json& value = *node.value;
  if (value.is_string()) {
    const auto& name = value.get_ref<const std::string&>();
    // Tests whether an index is present, not its value, so variant 0 counts as found.
    if (auto index = variant_index(name)) return *index;
    return std::unexpected(fail_at_end(node, unknown_variant(name)));
  }
  if (value.is_object()) {
    // Checked before front() below, since an empty object has no entry to read.
    if (value.size() != 1) {
      return std::unexpected(
          fail_at_end(node, "invalid value: map, expected map with a single key"));
    }
    const auto& name = object_entries(value).front().first;
    auto index = variant_index(name);
    // The name is judged before its value, so an unknown name holding 1 is reported as an unknown
    // variant, not as a non-null value.
    if (!index) return std::unexpected(fail_after_key(node, 0, unknown_variant(name)));
    JsonNode unit = node.child(0);
    if (!unit.value->is_null()) return std::unexpected(invalid_type(unit, "unit"));
    return *index;
  }
  return std::unexpected(invalid_type(node, "string or map"));
}

}  // namespace vellumark::records
