/*
 * Builds JSON text by appending to one string as the calls come in, with no tree in between. Each
 * value first goes through before_value(), which settles the comma and indent from the innermost
 * open level, and then adds its own text. Callers must pair begin and end calls and give a key
 * before each object value, since a level remembers only whether it has members. The lists,
 * optionals and parsed values are built from these same basic calls, so they share the separator
 * and failure handling.
 */
#include "records/json_writer.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "records/float_text.h"
#include "text/utf8.h"

namespace vellumark::records {
namespace {

constexpr std::size_t kInitialCapacity = 128;
// Past this size the buffer grows eightfold rather than twofold. Room that is never written
// costs no memory, while each growth copies the text into pages touched for the first time,
// which in a reply of megabytes costs as much as writing it.
constexpr std::size_t kLargeBuffer = std::size_t{1} << 20;

// The escape of a byte below U+0020 or of a quote or backslash; empty for the bytes written as
// they are.
std::string_view escape_of(unsigned char c, char (&scratch)[6]) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      break;
  }
  // Bytes from 0x80 up also leave here, so the parts of a multi-byte UTF-8 character are copied
  // through unchanged.
  if (c >= 0x20) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  scratch[0] = '\\';
  scratch[1] = 'u';
  scratch[2] = '0';
  scratch[3] = '0';
  // The high four bits give the third hex digit and the low four bits the last: 0x1f gives 1 and
  // f, after the two fixed zeros.
  scratch[4] = kHex[c >> 4];
  scratch[5] = kHex[c & 0xF];
  // The view points into the caller's scratch, so it must be used before the next call that fills
  // it.
  return {scratch, 6};
}

}  // namespace

JsonWriter::JsonWriter(Style style) : style_(style) { out_.reserve(kInitialCapacity); }

void JsonWriter::newline_and_indent() {
  out_.push_back('\n');
  // Two spaces per open level: with an object open inside an array, the line starts with four.
  out_.append(levels_.size() * 2, ' ');
}

// Keys and values both come through here. A key writes the comma and indent for its member, then
// sets after_key_, so the value that follows clears the flag and adds no second separator. A value
// outside every level gets nothing before it.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (level.has_members) out_.push_back(',');
  level.has_members = true;
  if (style_ == Style::Pretty) newline_and_indent();
}

void JsonWriter::open(char bracket) {
  if (failed()) return;
  before_value();
  out_.push_back(bracket);
  levels_.push_back({});
}

void JsonWriter::close(char bracket) {
  if (failed()) return;
  bool had_members = !levels_.empty() && levels_.back().has_members;
  // The level is popped before indenting, so the closing bracket lines up with the line that
  // opened it. An empty object or array skips the indent and stays "{}" or "[]" even in pretty
  // style.
  if (!levels_.empty()) levels_.pop_back();
  if (had_members && style_ == Style::Pretty) newline_and_indent();
  out_.push_back(bracket);
}

void JsonWriter::begin_object() { open('{'); }
void JsonWriter::end_object() { close('}'); }
void JsonWriter::begin_array() { open('['); }
void JsonWriter::end_array() { close(']'); }

void JsonWriter::key(std::string_view name) {
  if (failed()) return;
  before_value();
  write_escaped(name);
  out_ += style_ == Style::Pretty ? ": " : ":";
  after_key_ = true;
}

void JsonWriter::make_room(std::size_t more) {
  if (out_.capacity() - out_.size() >= more) return;
  const std::size_t step = out_.capacity() >= kLargeBuffer ? 8 : 2;
  // Growing by a factor keeps repeated small appends from copying the text each time, and the
  // second argument covers one large piece. With capacity 128, size 100 and 50 more bytes, this
  // asks for max(256, 150) = 256.
  out_.reserve(std::max(out_.capacity() * step, out_.size() + more));
}

// Copies the stretches between escaped bytes whole instead of byte by byte. For a"b the loop
// appends a and then the escaped quote, and the append after the loop adds b.
void JsonWriter::write_escaped(std::string_view utf8) {
  // Room for the text, its quotes and a separator or two after it.
  make_room(utf8.size() + 8);
  out_.push_back('"');
  std::size_t run_start = 0;
  char scratch[6];
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    std::string_view escape = escape_of(static_cast<unsigned char>(utf8[i]), scratch);
    if (escape.empty()) continue;
    out_.append(utf8.substr(run_start, i - run_start));
    out_.append(escape);
    // The next stretch begins after the escaped byte, which its escape has already replaced.
    run_start = i + 1;
  }
  out_.append(utf8.substr(run_start));
  out_.push_back('"');
}

void JsonWriter::string(std::string_view utf8) {
  if (failed()) return;
  before_value();
  if (text::is_valid_utf8(utf8)) {
    write_escaped(utf8);
  } else {
    write_escaped(text::to_utf8_lossy(utf8));
  }
}

void JsonWriter::path(std::string_view path_bytes) {
  if (failed()) return;
  if (!text::is_valid_utf8(path_bytes)) {
    // Later calls return at failed(), so the first bad path decides the message, and finish()
    // gives that instead of the partial text.
    failure_ = std::string(kPathNotUtf8);
    return;
  }
  before_value();
  write_escaped(path_bytes);
}

void JsonWriter::null() {
  if (failed()) return;
  before_value();
  out_ += "null";
}

void JsonWriter::boolean(bool value) {
  if (failed()) return;
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::u64(std::uint64_t value) {
  if (failed()) return;
  before_value();
  // Both 64-bit extremes take 20 characters, 18446744073709551615 and -9223372036854775808, so the
  // conversion always fits.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.append(digits, end);
}

void JsonWriter::i64(std::int64_t value) {
  if (failed()) return;
  before_value();
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.append(digits, end);
}

void JsonWriter::f64(double value) {
  if (failed()) return;
  before_value();
  out_ += float_text(value);
}

void JsonWriter::bytes(std::string_view data) {
  begin_array();
  // Without the cast, a byte such as 0x89 could be a negative char and turn into a huge unsigned
  // number instead of 137.
  for (char byte : data) u64(static_cast<unsigned char>(byte));
  end_array();
}

void JsonWriter::raw_json(std::string_view json_text) {
  if (failed()) return;
  before_value();
  // The text is appended without being parsed or indented again, so pretty style does not change
  // its layout.
  make_room(json_text.size() + 8);
  out_.append(json_text);
}

void JsonWriter::json(const nlohmann::ordered_json& value) {
  using Type = nlohmann::ordered_json::value_t;
  switch (value.type()) {
    case Type::null:
    // A discarded value has no JSON form of its own, so it is written as null, which keeps a
    // preceding key paired with a value.
    case Type::discarded:
      null();
      return;
    case Type::boolean:
      boolean(value.get<bool>());
      return;
    case Type::number_unsigned:
      u64(value.get<std::uint64_t>());
      return;
    case Type::number_integer:
      i64(value.get<std::int64_t>());
      return;
    case Type::number_float:
      f64(value.get<double>());
      return;
    case Type::string:
      string(value.get_ref<const std::string&>());
      return;
    case Type::binary: {
      const auto& data = value.get_binary();
      bytes(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
      return;
    }
    case Type::array:
      begin_array();
      // Recurses once per nesting level, so stack use follows the depth of the value.
      for (const auto& element : value) json(element);
      end_array();
      return;
    case Type::object:
      begin_object();
      for (const auto& [name, member] : value.get_ref<const nlohmann::ordered_json::object_t&>()) {
        key(name);
        json(member);
      }
      end_object();
      return;
  }
}

void JsonWriter::string_list(std::span<const std::string> items) {
  begin_array();
  for (const auto& item : items) string(item);
  end_array();
}

void JsonWriter::u64_list(std::span<const std::uint64_t> items) {
  begin_array();
  for (std::uint64_t item : items) u64(item);
  end_array();
}

void JsonWriter::path_list(std::span<const std::string> items) {
  begin_array();
  // After a path fails, the remaining calls and end_array() do nothing.
  for (const auto& item : items) path(item);
  end_array();
}

// An absent value still writes null, because the key before it is already in the buffer and needs
// a value.
void JsonWriter::optional_boolean(const std::optional<bool>& value) {
  if (value) {
    boolean(*value);
  } else {
    null();
  }
}

void JsonWriter::optional_u64(const std::optional<std::uint64_t>& value) {
  if (value) {
    u64(*value);
  } else {
    null();
  }
}

void JsonWriter::optional_i64(const std::optional<std::int64_t>& value) {
  if (value) {
    i64(*value);
  } else {
    null();
  }
}

// Moves the buffer or the message out, so the writer is spent afterwards; close every level before
// calling it.
std::expected<std::string, std::string> JsonWriter::finish() && {
  if (failure_) return std::unexpected(std::move(*failure_));
  return std::move(out_);
}

std::string json_error_text(std::string_view message) {
  std::string text = "JSON error: ";
  text += message;
  return text;
}

}  // namespace vellumark::records
