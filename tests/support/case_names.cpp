/*
 * Turns free text into names of letters, digits and underscores, either character by character or
 * shortened behind an index.
 */
#include "support/case_names.h"

#include <cctype>

namespace vellumark::testing {
namespace {

constexpr std::size_t kLongestCaseText = 48;

bool is_name_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string case_name(std::string_view text) {
  std::string name;
  for (char c : text) name += is_name_character(c) ? c : '_';
  return name;
}

std::string numbered_case_name(std::size_t index, std::string_view text) {
  std::string words;
  bool gap = false;
  for (char c : text) {
    if (!is_name_character(c)) {
      // Only a gap after a kept character counts, and it is written with the next one, so index 3
      // and " a, b!" give "3_a_b".
      gap = !words.empty();
      continue;
    }
    if (words.size() >= kLongestCaseText) break;
    if (gap) words += '_';
    gap = false;
    words += c;
  }
  std::string name = std::to_string(index);
  if (!words.empty()) name += "_" + words;
  return name;
}

}  // namespace vellumark::testing
