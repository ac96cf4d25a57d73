#include "history/history_filter_words.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "text/unicode_space.h"

namespace vellumark {

namespace {

// The code point at `at` and its length; an ill-formed byte reads as itself (never a space).
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
    code = (code << 6) | (next & 0x3F);
  }
  return {code, length};
}

bool selector_is_one_of(std::string_view word, std::span<const std::string_view> selectors) {
  const FilterWord read = read_filter_word(word);
  return read.selector && std::ranges::find(selectors, *read.selector) != selectors.end();
}

}  // namespace

FilterWord read_filter_word(std::string_view word) {
  FilterWord read;
  if (word.size() > 1 && word.front() == '-') {
    read.negated = true;
    word.remove_prefix(1);
  } else if (word.size() > 1 && word.front() == '+') {
    word.remove_prefix(1);
  }
  if (word.size() > 1 && word.front() == '~') {
    read.smart = true;
    word.remove_prefix(1);
  }
  if (const auto colon = word.find(':'); colon != std::string_view::npos) {
    read.selector = word.substr(0, colon);
    read.value = word.substr(colon + 1);
  }
  return read;
}

std::vector<std::string_view> split_at_unicode_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t at = 0; at < text.size();) {
    const auto [code, length] = decode_at(text, at);
    if (is_unicode_space(code)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
    at += length;
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

bool word_starts_joined_value(std::string_view word) {
  static constexpr std::array<std::string_view, 2> kJoining = {"msg", "author"};
  return selector_is_one_of(word, kJoining);
}

bool word_stops_joined_value(std::string_view word) {
  static constexpr std::array<std::string_view, 10> kSelectors = {
      "at", "msg", "sha", "tag", "tags", "author", "branch", "remote", "remotes", "branches"};
  return selector_is_one_of(word, kSelectors);
}

}  // namespace vellumark
