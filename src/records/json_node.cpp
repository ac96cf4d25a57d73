/*
 * Walks a parsed JSON value together with the source record of where it stood in the text, and
 * words the failure messages for it. child() and member() step down both trees at once, so a node
 * deep inside still knows its position. The message functions choose which recorded position fits
 * the failure, and placed() adds it only when the node asks for positions and has a source. Text
 * taken from the input is made valid UTF-8 and cut before it is echoed.
 */
#include "records/json_node.h"

#include <algorithm>

#include <fmt/format.h>

#include "records/float_text.h"
#include "text/utf8.h"

namespace vellumark::records {
namespace {

using Json = nlohmann::ordered_json;

std::string placed(const JsonNode& node, const TextPosition& at, std::string message) {
  if (!node.text_positions || node.source == nullptr) return message;
  return fmt::format("{} at line {} column {}", message, at.line, at.column);
}

// The code point starting at text[i] of valid UTF-8, and its length.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
  char32_t value = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (byte(i + k) & 0x3F);
  return {value, length};
}

// Whether an echo of the text stops before its end (valid UTF-8 has at most one code point
// per byte, so short texts are never cut).
bool cut_for_message(std::string_view text) {
  if (text.size() <= kEchoedCharacters) return false;
  std::size_t characters = 0;
  for (unsigned char byte : text) {
    // Continuation bytes (10xxxxxx) are not counted, so the limit is in code points, not bytes.
    if ((byte & 0xC0) != 0x80 && ++characters > kEchoedCharacters) return true;
  }
  return false;
}

// Characters shown as \u{...}: the C0 and C1 controls, DEL and the soft hyphen.
bool shown_as_code(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD; }

}  // namespace

// The index must be in range and the value an array or object, as neither is checked here. The
// source list may be shorter than the value, since the text reader drops the sources of plain
// scalars; such a child has a null source and its messages carry no position.
JsonNode JsonNode::child(std::size_t index) const {
  JsonNode out;
  out.text_positions = text_positions;
  if (value->is_array()) {
    out.value = &(*value)[index];
  } else {
    out.value = &object_entries(*value)[index].second;
  }
  if (source != nullptr && index < source->children.size()) out.source = &source->children[index];
  return out;
}

std::optional<std::pair<JsonNode, std::size_t>> JsonNode::member(std::string_view key) const {
  if (!value->is_object()) return std::nullopt;
  const auto& entries = object_entries(*value);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].first == key) return std::pair{child(i), i};
  }
  return std::nullopt;
}

// Without a source the answer is false: the value itself holds one entry per key and cannot show a
// repeat.
bool JsonNode::key_seen_twice(std::string_view key) const {
  if (source == nullptr) return false;
  const auto& keys = source->duplicate_keys;
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::string quoted_for_message(std::string_view text) {
  std::string valid;
  if (!text::is_valid_utf8(text)) {
    // The view is pointed at the repaired copy, which is declared outside the block so that it
    // outlives the loop below.
    valid = text::to_utf8_lossy(text);
    text = valid;
  }
  std::string out = "\"";
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size(); ++shown) {
    // Tested before the next character is added, so a text of exactly kEchoedCharacters characters
    // is shown whole, without the ellipsis.
    if (shown == kEchoedCharacters) {
      out += "…";
      break;
    }
    auto [c, length] = code_point_at(text, i);
    switch (c) {
      case U'\0':
        out += "\\0";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'"':
        out += "\\\"";
        break;
      default:
        if (shown_as_code(c)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
          out.append(text.substr(i, length));
        }
    }
    i += length;
  }
  out += '"';
  return out;
}

std::string shortened_for_message(std::string_view text) {
  std::string valid;
  if (!text::is_valid_utf8(text)) {
    valid = text::to_utf8_lossy(text);
    text = valid;
  }
  std::size_t end = 0;
  for (std::size_t shown = 0; end < text.size(); ++shown) {
    // `end` is at a code point boundary here, so the cut cannot split a character.
    if (shown == kEchoedCharacters) return std::string(text.substr(0, end)) + "…";
    end += code_point_at(text, end).second;
  }
  return std::string(text);
}

std::string found_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", float_text(value.get<double>()));
    case Json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      std::string found = "string " + quoted_for_message(text);
      // The size is that of the whole string in bytes, told only when the echo leaves some of it
      // out.
      if (cut_for_message(text)) found += fmt::format(" ({} bytes)", text.size());
      return found;
    }
    case Json::value_t::array:
    case Json::value_t::binary:
      return "sequence";
    case Json::value_t::object:
      return "map";
  }
  return "null";
}

std::string fail_at_end(const JsonNode& node, std::string message) {
  if (node.source == nullptr) return message;
  return placed(node, node.source->end, std::move(message));
}

std::string fail_at_found(const JsonNode& node, std::string message) {
  if (node.source == nullptr) return message;
  // A container of the wrong kind is refused before its contents matter, so its start is named; a
  // scalar has to be read to its end first.
  bool container = node.value->is_array() || node.value->is_object();
  return placed(node, container ? node.source->start : node.source->end, std::move(message));
}

std::string fail_after_key(const JsonNode& node, std::size_t index, std::string message) {
  // An index without a recorded source leaves the message unplaced instead of reading past the
  // list.
  if (node.source == nullptr || index >= node.source->children.size()) return message;
  return placed(node, node.source->children[index].after_key, std::move(message));
}

std::string fail_at_element(const JsonNode& node, std::size_t index, std::string message) {
  if (node.source == nullptr || index >= node.source->children.size()) return message;
  TextPosition first_byte = node.source->children[index].start;
  // `start` counts the bytes before the element, so one more takes in its first byte: in "[7]" the
  // start is column 1 and the message says column 2.
  ++first_byte.column;
  return placed(node, first_byte, std::move(message));
}

std::string invalid_type(const JsonNode& node, std::string_view expected) {
  return fail_at_found(
      node, fmt::format("invalid type: {}, expected {}", found_text(*node.value), expected));
}

std::string invalid_value(const JsonNode& node, std::string_view expected) {
  return fail_at_end(
      node, fmt::format("invalid value: {}, expected {}", found_text(*node.value), expected));
}

}  // namespace vellumark::records
