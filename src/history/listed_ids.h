#pragma once

// Full object ids listed one a line, as git reads them on standard input, in one buffer. A
// long walk holds a hundred thousand and more of them while their records are read, and a
// string each would take three times the bytes.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

class ListedIds {
 public:
  // False, with nothing added, for text that is no full object id.
  bool add(std::string_view id);
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // "<id>\n" for each id, in order.
  std::string_view text() const { return text_; }
  // Each id, pointing into `text()`.
  std::vector<std::string_view> ids() const;

 private:
  std::string text_;
  std::size_t count_ = 0;
};

}  // namespace vellumark
