// Reads arbitrary bytes as "git cat-file --batch" answers: the first object, and the strict reads
// of the blobs or commits asked for (the ids that begin the input's lines, as a reader would
// have asked for them), whole and as the output arrives in small pieces, which agree with each
// other and whose contents lie inside the output.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "git_command/verbs/git_cat_file.h"

namespace {

constexpr std::size_t kMostIds = 4;

// The object ids of 40 or 64 hexadecimal digits that begin lines of the text, in order.
std::vector<std::string_view> ids_in(std::string_view text) {
  std::vector<std::string_view> ids;
  std::size_t at = 0;
  while (at < text.size() && ids.size() < kMostIds) {
    std::size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
    std::string_view word = line.substr(0, line.find(' '));
    bool hex = (word.size() == 40 || word.size() == 64) &&
               word.find_first_not_of("0123456789abcdef") == std::string_view::npos;
    if (hex) ids.push_back(word);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return ids;
}

bool inside(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  std::string_view text = fuzz::input_text(data, size);
  if (auto first = parse_first_batch_object(text)) {
    fuzz::check(inside(first->id, text) && inside(first->content, text));
  }
  const std::vector<std::string_view> found = ids_in(text);
  for (std::size_t asked = 1; asked <= found.size(); ++asked) {
    std::span<const std::string_view> ids(found.data(), asked);
    if (auto blobs = parse_batch_blobs(text, ids)) {
      fuzz::check(blobs->size() == asked);
      for (std::string_view blob : *blobs) fuzz::check(inside(blob, text));
    }
    for (std::string_view type : {"blob", "commit"}) {
      auto objects = parse_batch_objects(text, ids, type);
      std::vector<std::string> streamed(asked);
      BatchObjectSplitter splitter(ids, type, [&](std::size_t index, std::string_view content) {
        fuzz::check(index < asked);
        streamed[index] = std::string(content);
      });
      // Fed in pieces of three bytes: the output arrives in pieces of any size.
      bool going = true;
      for (std::size_t at = 0; going && at < text.size(); at += 3) {
        going = splitter.take(text.substr(at, 3));
      }
      fuzz::check(objects.has_value() == (going && splitter.finished()));
      if (objects) {
        for (std::size_t at = 0; at < asked; ++at) fuzz::check((*objects)[at] == streamed[at]);
      }
    }
  }
  return 0;
}
