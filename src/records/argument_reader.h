#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/argument_enums.h"
#include "records/command_payload.h"
#include "records/json_node.h"
#include "records/record_reader.h"
#include "records/text_rules.h"
#include "records/value_decoding.h"

namespace vellumark::records {

// Reads one command's arguments by key. Every failure is the complete message
// "invalid args `{key}` for command `{command}`: {inner}".
class ArgumentReader {
  template <class Decode>
  using DecodedType = typename std::invoke_result_t<Decode, const JsonNode&>::value_type;

 public:
  ArgumentReader(std::string_view command, const CommandPayload& payload);

  std::string_view command() const { return command_; }

  // A required argument read by decode(const JsonNode&) -> Decoded<T>.
  template <class Decode>
  auto value(std::string_view key, Decode decode) const -> Decoded<DecodedType<Decode>> {
    auto found = find(key);
    if (!found) return std::unexpected(wrap(key, found.error()));
    if (!*found) return std::unexpected(wrap(key, missing_key(key)));
    auto value = decode(**found);
    if (!value) return std::unexpected(wrap(key, value.error()));
    return value;
  }

  // An optional argument: a missing key or null make it absent.
  template <class Decode>
  auto optional_value(std::string_view key, Decode decode) const
      -> Decoded<std::optional<DecodedType<Decode>>> {
    using Value = DecodedType<Decode>;
    auto found = find(key);
    if (!found) return std::unexpected(wrap(key, found.error()));
    if (!*found || (*found)->value->is_null()) return std::optional<Value>();
    auto value = decode(**found);
    if (!value) return std::unexpected(wrap(key, value.error()));
    return std::optional<Value>(std::move(*value));
  }

  // Text is checked against `rule` (its length, NUL bytes, line breaks) once it is read.
  std::expected<std::string, std::string> string(std::string_view key,
                                                 const TextRule& rule = kAnyText) const;
  std::expected<std::optional<std::string>, std::string> optional_string(
      std::string_view key, const TextRule& rule = kAnyText) const;
  std::expected<bool, std::string> boolean(std::string_view key) const;
  std::expected<std::optional<bool>, std::string> optional_boolean(std::string_view key) const;
  std::expected<std::uint64_t, std::string> u64(std::string_view key) const;
  std::expected<std::optional<std::uint64_t>, std::string> optional_u64(std::string_view key) const;
  std::expected<std::uint32_t, std::string> u32(std::string_view key) const;
  std::expected<std::optional<std::uint32_t>, std::string> optional_u32(std::string_view key) const;
  std::expected<std::size_t, std::string> usize(std::string_view key) const;
  std::expected<std::optional<std::size_t>, std::string> optional_usize(std::string_view key) const;
  std::expected<std::uint16_t, std::string> u16(std::string_view key) const;
  std::expected<std::optional<std::string>, std::string> optional_path(
      std::string_view key, const TextRule& rule = kAnyText) const;
  // Each element is checked against `rule`.
  std::expected<std::vector<std::string>, std::string> string_list(
      std::string_view key, const TextRule& rule = kAnyText) const;
  std::expected<std::vector<std::string>, std::string> path_list(
      std::string_view key, const TextRule& rule = kAnyText) const;
  // The length of the bytes is checked against `rule`.
  std::expected<std::string, std::string> bytes(std::string_view key,
                                                const TextRule& rule = kAnyText) const;
  std::expected<nlohmann::ordered_json, std::string> json_value(std::string_view key) const;
  std::expected<std::optional<nlohmann::ordered_json>, std::string> optional_json_value(
      std::string_view key) const;  // missing or null: absent
  // Every key of the map and every string value in it is checked against `rule`.
  std::expected<nlohmann::ordered_json, std::string> json_map(
      std::string_view key, const TextRule& rule = kAnyText) const;
  // The variant index.
  std::expected<std::size_t, std::string> enumeration(std::string_view key,
                                                      const EnumSpec& spec) const;
  std::expected<std::optional<std::size_t>, std::string> optional_enumeration(
      std::string_view key, const EnumSpec& spec) const;

  template <class T>
  Decoded<T> record(std::string_view key, const RecordDecoder<T>& decoder) const {
    return value(key, record_decoding(decoder));
  }
  template <class T>
  Decoded<std::optional<T>> optional_record(std::string_view key,
                                            const RecordDecoder<T>& decoder) const {
    return optional_value(key, record_decoding(decoder));
  }
  template <class T>
  Decoded<std::vector<T>> record_list(std::string_view key, const RecordDecoder<T>& decoder) const {
    return value(key, [&decoder](const JsonNode& node) {
      return decode_list(node, record_decoding(decoder));
    });
  }

 private:
  // The argument's value, nullopt when the key is missing, or the inner failure (a raw-bytes
  // payload, a key given twice).
  Decoded<std::optional<JsonNode>> find(std::string_view key) const;
  std::string missing_key(std::string_view key) const;
  std::string wrap(std::string_view key, std::string_view inner) const;

  std::string command_;
  const CommandPayload& payload_;
};

}  // namespace vellumark::records
