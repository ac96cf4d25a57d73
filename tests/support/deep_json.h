#pragma once

// JSON text nested far past any real message, as a hostile agent, tool or file could send it:
// the parsers of outside input must refuse it as malformed and go on.

#include <cstddef>
#include <string>
#include <vector>

namespace vellumark::testing {

inline constexpr std::size_t kHostileJsonDepth = 100'000;

// One line of `levels` nested arrays, or of objects whose outermost one has a "type" (so that a
// reader of typed messages would take it up).
inline std::string deeply_nested_json(std::size_t levels, bool objects) {
  if (!objects) return std::string(levels, '[') + std::string(levels, ']');
  std::string text = R"({"type":"assistant","id":1,"a":)";
  text.reserve(levels * 6 + 64);
  for (std::size_t level = 1; level < levels; ++level) text += R"({"a":)";
  text += "1";
  text.append(levels, '}');
  return text;
}

// Both forms, 100,000 levels deep.
inline std::vector<std::string> hostile_json_lines() {
  return {deeply_nested_json(kHostileJsonDepth, false),
          deeply_nested_json(kHostileJsonDepth, true)};
}

}  // namespace vellumark::testing
