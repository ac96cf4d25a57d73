#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vellumark::testing {

// One change to a canned GitHub answer: the value at a JSON pointer replaced, or removed when
// there is none.
struct JsonEdit {
  std::string pointer;
  std::optional<nlohmann::json> value;
};

inline nlohmann::json edited(nlohmann::json answer, const JsonEdit& edit) {
  nlohmann::json::json_pointer at(edit.pointer);
  if (edit.value) {
    answer[at] = *edit.value;
  } else {
    answer[at.parent_pointer()].erase(at.back());
  }
  return answer;
}

}  // namespace vellumark::testing
