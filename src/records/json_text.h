#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vellumark::records {

// Line counted from 1; column = bytes since the last line feed.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 0;

  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// Where one parsed value sits in the text.
//  - end: just after its last byte (where a wrong scalar is reported);
//  - children: array elements in order; object members in the order of the object's entries
//    (a key met again in DuplicateKeys::Record mode keeps the place of its first occurrence).
//    In DuplicateKeys::Record mode an array whose elements are all scalars has none;
//  - duplicate_keys: object keys seen more than once (DuplicateKeys::Record only);
//  - start: just before its first byte (where a wrong array or object is reported);
//  - after_key: members of an object only: just after the member's key and the blanks that
//    follow it (where an unknown or duplicated key is reported).
struct JsonSource {
  TextPosition end;
  std::vector<JsonSource> children;
  std::vector<std::string> duplicate_keys;
  TextPosition start;
  TextPosition after_key;
};

struct ParsedJson {
  nlohmann::ordered_json value;
  JsonSource source;
};

enum class DuplicateKeys { Refuse, Record };

// One JSON value with optional blanks/tabs/CR/LF around it. Failure: the whole message,
// "... at line L column C".
std::expected<ParsedJson, std::string> parse_json_text(std::string_view text,
                                                       DuplicateKeys duplicates);

// The reader refuses nesting deeper than this many arrays and objects.
inline constexpr std::size_t kJsonDepthLimit = 128;

}  // namespace vellumark::records
