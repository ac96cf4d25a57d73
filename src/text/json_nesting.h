#pragma once

#include <cstddef>
#include <string_view>

namespace vellumark::text {

// The deepest nesting of arrays and objects the program reads from outside input: an agent's
// stream, the permission bridge, gh's answers, transcripts, the update manifest. The JSON
// library recurses as it reads, copies and writes a value, so a line nesting tens of thousands
// of levels would exhaust the stack; no real message comes near this depth.
inline constexpr std::size_t kOutsideJsonDepthLimit = 512;

// True when no array or object of the text lies deeper than `limit` levels. Brackets inside
// strings do not count; text that is not JSON at all is answered by its brackets alone, which
// is enough to decide whether parsing it is safe.
bool json_nesting_within(std::string_view text, std::size_t limit = kOutsideJsonDepthLimit);

// `Json::parse(text, nullptr, false)` of outside input: text nested deeper than the limit is
// refused before the library reads it, as a discarded value like any other malformed text.
template <class Json>
Json parse_outside_json(std::string_view text) {
  if (!json_nesting_within(text)) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, false);
}

}  // namespace vellumark::text
