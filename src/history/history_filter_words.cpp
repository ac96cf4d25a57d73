/*
 * Splits one word of filter text into prefixes, selector and value as views, and uses that same
 * split to tell whether the word opens a joined value or ends one, so prefixes never hide a
 * selector from either question.
 */
#include "history/history_filter_words.h"

#include <algorithm>
#include <array>
#include <span>

#include "text/unicode_space.h"

namespace vellumark {

namespace {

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
  // The sign comes off before the tilde: "-~msg:a:b" gives negated, smart, selector "msg" and
  // value "a:b", whereas "~-msg:a" keeps "-msg" as its selector.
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
