#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/argument_enums.h"
#include "records/json_node.h"
#include "records/json_text.h"
#include "records/text_rules.h"
#include "records/value_decoding.h"

namespace vellumark::records {

class RecordReader;

// How one record type is read: its name (for "struct X"), its member names in declaration order
// (the array form), and the function that reads the members. Records whose objects may hold no
// key beyond their members set refuse_unknown_fields.
template <class T>
struct RecordDecoder {
  std::string_view name;
  std::vector<std::string_view> members;
  std::function<Decoded<T>(RecordReader&)> read;
  bool refuse_unknown_fields = false;
};

// Reads the members of one record, given as an object (by key) or an array (by declaration
// position). Each member is required, optional (null or missing: absent) or has a default
// (missing: the default; in the array form only trailing members may be left off). An optional
// member that the decoder's member list leaves out is read only from the object form.
class RecordReader {
  template <class Decode>
  using DecodedType = typename std::invoke_result_t<Decode, const JsonNode&>::value_type;

 public:
  RecordReader(JsonNode record, std::string_view name, std::span<const std::string_view> members);

  template <class Decode>
  auto member(std::string_view key, Decode decode) -> Decoded<DecodedType<Decode>> {
    auto found = find(key);
    if (!found) return std::unexpected(std::move(found.error()));
    if (!*found) return std::unexpected(missing(key));
    return decode(**found);
  }

  template <class Decode>
  auto optional_member(std::string_view key, Decode decode)
      -> Decoded<std::optional<DecodedType<Decode>>> {
    using Value = DecodedType<Decode>;
    auto found = find(key);
    if (!found) return std::unexpected(std::move(found.error()));
    if (!*found) {
      if (record_.value->is_array() && in_array_form(key)) return std::unexpected(missing(key));
      return std::optional<Value>();
    }
    if ((*found)->value->is_null()) return std::optional<Value>();
    auto value = decode(**found);
    if (!value) return std::unexpected(std::move(value.error()));
    return std::optional<Value>(std::move(*value));
  }

  template <class Decode>
  auto member_or(std::string_view key, DecodedType<Decode> fallback, Decode decode)
      -> Decoded<DecodedType<Decode>> {
    auto found = find(key);
    if (!found) return std::unexpected(std::move(found.error()));
    if (!*found) return fallback;
    return decode(**found);
  }

  // Text is checked against `rule` once it is read (arguments; files are read without one).
  Decoded<std::string> string(std::string_view key, const TextRule& rule = kAnyText) {
    return member(key, ruled_text(decode_string, key, rule));
  }
  Decoded<std::optional<std::string>> optional_string(std::string_view key,
                                                      const TextRule& rule = kAnyText) {
    return optional_member(key, ruled_text(decode_string, key, rule));
  }
  Decoded<std::string> path(std::string_view key) { return member(key, decode_path); }
  Decoded<std::optional<std::string>> optional_path(std::string_view key) {
    return optional_member(key, decode_path);
  }
  Decoded<bool> boolean(std::string_view key) { return member(key, decode_boolean); }
  Decoded<std::optional<bool>> optional_boolean(std::string_view key) {
    return optional_member(key, decode_boolean);
  }
  Decoded<std::uint64_t> u64(std::string_view key) { return member(key, decode_u64); }
  Decoded<std::optional<std::uint64_t>> optional_u64(std::string_view key) {
    return optional_member(key, decode_u64);
  }
  Decoded<std::uint32_t> u32(std::string_view key) { return member(key, decode_u32); }
  Decoded<std::optional<std::uint32_t>> optional_u32(std::string_view key) {
    return optional_member(key, decode_u32);
  }
  Decoded<std::int64_t> i64(std::string_view key) { return member(key, decode_i64); }
  Decoded<std::optional<std::int64_t>> optional_i64(std::string_view key) {
    return optional_member(key, decode_i64);
  }
  Decoded<std::size_t> usize(std::string_view key) { return member(key, decode_usize); }
  Decoded<std::vector<std::string>> string_list(std::string_view key) {
    return member(key, decode_string_list);
  }
  Decoded<nlohmann::ordered_json> json_value(std::string_view key) {
    return member(key, decode_json_value);
  }
  Decoded<std::size_t> enumeration(std::string_view key, const EnumSpec& spec) {
    return member(key, enum_decoding(spec));
  }
  Decoded<std::optional<std::size_t>> optional_enumeration(std::string_view key,
                                                           const EnumSpec& spec) {
    return optional_member(key, enum_decoding(spec));
  }
  template <class T>
  Decoded<T> record(std::string_view key, const RecordDecoder<T>& decoder);
  template <class T>
  Decoded<std::optional<T>> optional_record(std::string_view key, const RecordDecoder<T>& decoder);
  template <class T>
  Decoded<std::vector<T>> record_list(std::string_view key, const RecordDecoder<T>& decoder);

  const JsonNode& node() const { return record_; }

 private:
  bool in_array_form(std::string_view key) const;
  // The member's value; nullopt when it is missing; a failure for a key given twice.
  Decoded<std::optional<JsonNode>> find(std::string_view key) const;
  // "missing field `key`" for an object, "invalid length i, expected struct X with n elements"
  // for an array.
  std::string missing(std::string_view key) const;

  JsonNode record_;
  std::string_view name_;
  std::span<const std::string_view> members_;
};

// Member names for "unknown field" messages: "`a`, `b`" forms as the enums' variant lists.
std::string unknown_field_message(std::string_view key, std::span<const std::string_view> members);

// The checks of a record's shape that come before its members are read: an object or an array,
// and no unknown key where those are refused.
Decoded<void> check_record_value(const JsonNode& node, std::string_view name,
                                 std::span<const std::string_view> members,
                                 bool refuse_unknown_fields);
// The check after its members were read: an array holds no more elements than the record has
// members ("fewer elements in array" for arguments, "trailing characters" in JSON text).
Decoded<void> check_record_length(const JsonNode& node, std::size_t member_count);

template <class T>
Decoded<T> decode_record(const JsonNode& node, const RecordDecoder<T>& decoder) {
  auto shape =
      check_record_value(node, decoder.name, decoder.members, decoder.refuse_unknown_fields);
  if (!shape) return std::unexpected(std::move(shape.error()));
  RecordReader reader(node, decoder.name, decoder.members);
  auto record = decoder.read(reader);
  if (!record) return record;
  auto length = check_record_length(node, decoder.members.size());
  if (!length) return std::unexpected(std::move(length.error()));
  return record;
}

template <class T>
auto record_decoding(const RecordDecoder<T>& decoder) {
  return [&decoder](const JsonNode& node) { return decode_record(node, decoder); };
}

template <class T>
Decoded<T> RecordReader::record(std::string_view key, const RecordDecoder<T>& decoder) {
  return member(key, record_decoding(decoder));
}

template <class T>
Decoded<std::optional<T>> RecordReader::optional_record(std::string_view key,
                                                        const RecordDecoder<T>& decoder) {
  return optional_member(key, record_decoding(decoder));
}

template <class T>
Decoded<std::vector<T>> RecordReader::record_list(std::string_view key,
                                                  const RecordDecoder<T>& decoder) {
  return member(key, [&decoder](const JsonNode& node) {
    return decode_list(node, record_decoding(decoder));
  });
}

// A record kept as JSON text (a state file, a cursor): one JSON value with blanks around it,
// no key twice in an object, and every failure message ending in " at line L column C".
template <class T>
Decoded<T> read_record_from_text(std::string_view text, const RecordDecoder<T>& decoder) {
  auto parsed = parse_json_text(text, DuplicateKeys::Refuse);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  JsonNode root{&parsed->value, &parsed->source, true};
  return decode_record(root, decoder);
}

}  // namespace vellumark::records
