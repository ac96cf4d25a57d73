#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vellumark::records {

// The one writer of every record: compact for replies and cursors, pretty (two-space indent)
// for state files. Records are written member by member straight into one buffer.
// A failure (a path that is not UTF-8) is kept; later calls write nothing and finish() answers it.
class JsonWriter {
 public:
  enum class Style { Compact, Pretty };

  explicit JsonWriter(Style style = Style::Compact);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);

  void string(std::string_view utf8);      // invalid UTF-8 is written as U+FFFD (records hold text)
  void path(std::string_view path_bytes);  // not UTF-8: the writer fails
  void null();
  void boolean(bool value);
  void u64(std::uint64_t value);
  void i64(std::int64_t value);
  void f64(double value);             // shortest form; not finite: null
  void bytes(std::string_view data);  // [137,80,...]
  // An opaque payload passed through: one complete JSON text, written as it is.
  void raw_json(std::string_view json_text);
  // Any parsed value, written by the same rules (strings escaped, numbers in their forms).
  void json(const nlohmann::ordered_json& value);

  void string_list(std::span<const std::string> items);
  void path_list(std::span<const std::string> items);
  void u64_list(std::span<const std::uint64_t> items);
  // An array of records, each written by `write_item(writer, item)`.
  template <class Items, class WriteItem>
  void array_of(const Items& items, WriteItem&& write_item) {
    begin_array();
    for (const auto& item : items) write_item(*this, item);
    end_array();
  }

  template <class T>
  void optional_string(const std::optional<T>& value) {
    if (value) {
      string(*value);
    } else {
      null();
    }
  }
  template <class T>
  void optional_path(const std::optional<T>& value) {
    if (value) {
      path(*value);
    } else {
      null();
    }
  }
  void optional_boolean(const std::optional<bool>& value);
  void optional_u64(const std::optional<std::uint64_t>& value);
  void optional_i64(const std::optional<std::int64_t>& value);

  bool failed() const { return failure_.has_value(); }

  std::expected<std::string, std::string> finish() &&;  // the text, or the failure message

 private:
  struct Level {
    bool has_members = false;
  };

  void before_value();
  void open(char bracket);
  void close(char bracket);
  void newline_and_indent();
  void write_escaped(std::string_view utf8);
  void make_room(std::size_t more);

  Style style_;
  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
  std::optional<std::string> failure_;
};

// What the command layer answers for an encoding failure.
std::string json_error_text(std::string_view message);

// The message of a path that cannot be written.
inline constexpr std::string_view kPathNotUtf8 = "path contains invalid UTF-8 characters";

}  // namespace vellumark::records
