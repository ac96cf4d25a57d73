#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "history/inspection/diff_parser.h"

namespace vellumark::hosting {

// A patch's display lines held as the patch text they are read from, and read again line by
// line when they are written: a pull request's previews may keep 2 MiB of patch text, and one
// record per line would weigh several times the text.
class PatchTextLines {
 public:
  using produced_item = PatchLine;

  PatchTextLines() = default;

  // `text` holds `count` diff lines, whole.
  PatchTextLines(std::string text, std::size_t count) : text_(std::move(text)), count_(count) {}

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The text the lines are read from.
  const std::string& text() const { return text_; }

  // Each line in order, read as the whole patch would be: a diff is read front to back, so the
  // kept front reads the same as it did inside the patch.
  template <class Visit>
  void for_each_item(Visit&& visit) const {
    DiffLineIterator lines(text_);
    while (std::optional<PatchLine> line = lines.next()) visit(std::as_const(*line));
  }

 private:
  std::string text_;
  std::size_t count_ = 0;
};

}  // namespace vellumark::hosting
