/*
 * Turns one command's payload into typed values, one key at a time, or into a message for the
 * caller. The typed readers choose a decoder and pass it to value() or optional_value(), which
 * look the key up with find(), run the decoder on what was there and put a failure through wrap().
 * The reader keeps no results between calls, so arguments can be read in whatever order the caller
 * likes.
 */
#include "records/argument_reader.h"

#include <fmt/format.h>

#include "errors/try.h"

namespace vellumark::records {
// The command name is copied, but the payload is only referred to, so it must outlive the reader.
ArgumentReader::ArgumentReader(std::string_view command, const CommandPayload& payload)
    : command_(command), payload_(payload) {}

Decoded<std::optional<JsonNode>> ArgumentReader::find(std::string_view key) const {
  // This test comes first, so with a raw-bytes payload even an optional argument fails instead of
  // counting as absent.
  if (payload_.is_raw_bytes()) {
    return std::unexpected(
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                    command_, key));
  }
  auto found = payload_.argument(key);
  // The repeat is refused before the value is looked at, so an optional argument given twice fails
  // even if it is null.
  if (found && payload_.key_seen_twice(key)) {
    return std::unexpected(fmt::format("duplicate field `{}`", key));
  }
  return found;
}

std::string ArgumentReader::missing_key(std::string_view key) const {
  return fmt::format("command {} missing required key {}", command_, key);
}

// Puts the outer text around the inner failure. A missing `path` of command `open` reads: invalid
// args `path` for command `open`: command open missing required key path.
std::string ArgumentReader::wrap(std::string_view key, std::string_view inner) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, inner);
}

std::expected<std::string, std::string> ArgumentReader::string(std::string_view key,
                                                               const TextRule& rule) const {
  return value(key, ruled_text(decode_string, key, rule));
}
// Null is settled before the decoder runs here, while in string() and the other required readers a
// null goes to the decoder.
std::expected<std::optional<std::string>, std::string> ArgumentReader::optional_string(
    std::string_view key, const TextRule& rule) const {
  return optional_value(key, ruled_text(decode_string, key, rule));
}
std::expected<bool, std::string> ArgumentReader::boolean(std::string_view key) const {
  return value(key, decode_boolean);
}
std::expected<std::optional<bool>, std::string> ArgumentReader::optional_boolean(
    std::string_view key) const {
  return optional_value(key, decode_boolean);
}
std::expected<std::uint64_t, std::string> ArgumentReader::u64(std::string_view key) const {
  return value(key, decode_u64);
}
std::expected<std::optional<std::uint64_t>, std::string> ArgumentReader::optional_u64(
    std::string_view key) const {
  return optional_value(key, decode_u64);
}
std::expected<std::uint32_t, std::string> ArgumentReader::u32(std::string_view key) const {
  return value(key, decode_u32);
}
std::expected<std::optional<std::uint32_t>, std::string> ArgumentReader::optional_u32(
    std::string_view key) const {
  return optional_value(key, decode_u32);
}
std::expected<std::size_t, std::string> ArgumentReader::usize(std::string_view key) const {
  return value(key, decode_usize);
}
std::expected<std::optional<std::size_t>, std::string> ArgumentReader::optional_usize(
    std::string_view key) const {
  return optional_value(key, decode_usize);
}
std::expected<std::uint16_t, std::string> ArgumentReader::u16(std::string_view key) const {
  return value(key, decode_u16);
}
std::expected<std::optional<std::string>, std::string> ArgumentReader::optional_path(
    std::string_view key, const TextRule& rule) const {
  return optional_value(key, ruled_text(decode_path, key, rule));
}
std::expected<std::vector<std::string>, std::string> ArgumentReader::string_list(
    std::string_view key, const TextRule& rule) const {
  // The rule is applied inside the list decoding, to one element at a time, so the number of
  // elements is not measured by it.
  return value(key, [&](const JsonNode& node) {
    return decode_list(node, ruled_text(decode_string, key, rule));
  });
}
std::expected<std::vector<std::string>, std::string> ArgumentReader::path_list(
    std::string_view key, const TextRule& rule) const {
  return value(key, [&](const JsonNode& node) {
    return decode_list(node, ruled_text(decode_path, key, rule));
  });
}
std::expected<std::string, std::string> ArgumentReader::bytes(std::string_view key,
                                                              const TextRule& rule) const {
  return value(key, ruled_text(decode_bytes, key, rule));
}
std::expected<nlohmann::ordered_json, std::string> ArgumentReader::json_value(
    std::string_view key) const {
  return value(key, decode_json_value);
}
std::expected<std::optional<nlohmann::ordered_json>, std::string>
ArgumentReader::optional_json_value(std::string_view key) const {
  return optional_value(key, decode_json_value);
}
std::expected<nlohmann::ordered_json, std::string> ArgumentReader::json_map(
    std::string_view key, const TextRule& rule) const {
  return value(key, [&](const JsonNode& node) -> Decoded<nlohmann::ordered_json> {
    auto map = decode_json_map(node);
    if (!map) return map;
    // Checks the name and then a string value, one entry at a time; numbers, lists and nested
    // objects pass through unmeasured. check_text is given the argument's key, not the entry's
    // name.
    for (const auto& [name, member] : object_entries(*map)) {
      VM_TRY(check_text(key, name, rule));
      if (member.is_string()) VM_TRY(check_text(key, member.get_ref<const std::string&>(), rule));
    }
    return map;
  });
}
std::expected<std::size_t, std::string> ArgumentReader::enumeration(std::string_view key,
                                                                    const EnumSpec& spec) const {
  // The result is an index into the variants of `spec`: with the spec of ResetMode, "hard" reads
  // as 2.
  return value(key, enum_decoding(spec));
}
std::expected<std::optional<std::size_t>, std::string> ArgumentReader::optional_enumeration(
    std::string_view key, const EnumSpec& spec) const {
  return optional_value(key, enum_decoding(spec));
}

}  // namespace vellumark::records
