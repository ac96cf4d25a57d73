/*
 * Describes "git cat-file" batch runs and reads their output back. The runs differ in output
 * format and buffering and share one helper. Output can be read as a single first object, as a
 * complete list checked against the ids asked for, or piece by piece through BatchObjectSplitter.
 * The last two use the same header check, so an unexpected id, type or size ends both. The
 * contents handed out are views into the output or the splitter's buffer, not copies.
 */
#include "git_command/verbs/git_cat_file.h"

#include <charconv>
#include <cstdint>

namespace vellumark {
namespace {

GitRun cat_file(const std::filesystem::path& repository, std::string option,
                std::string_view input) {
  GitRun run;
  run.repository = repository;
  run.arguments = {"cat-file", std::move(option)};
  run.input = input;
  return run;
}

}  // namespace

GitRun batch_check_run(const std::filesystem::path& repository, std::string_view input) {
  return cat_file(repository, "--batch-check=%(objectname)", input);
}

GitRun batch_type_run(const std::filesystem::path& repository, std::string_view input) {
  return cat_file(repository, "--batch-check=%(objectname) %(objecttype)", input);
}

GitRun batch_run(const std::filesystem::path& repository, std::string_view input) {
  return cat_file(repository, "--batch", input);
}

GitRun blob_batch_run(const std::filesystem::path& repository, std::string_view input) {
  GitRun run = cat_file(repository, "--batch", input);
  // With "--buffer" git does not flush after each object, so a caller must not wait for one answer
  // before it sends the next name.
  run.arguments.emplace_back("--buffer");
  run.gather_output = std::chrono::microseconds(500);
  return run;
}

GitRun buffered_batch_run(const std::filesystem::path& repository, std::string_view input) {
  // The "-c" settings are options of git itself and must stand before "cat-file", hence the
  // insertion at the front.
  GitRun run = cat_file(repository, "--batch", input);
  run.arguments.emplace_back("--buffer");
  // git keeps every pack window it opened mapped up to its limit (windows of 1 GiB, gigabytes in
  // all), so a reader of objects spread over a large pack grows to the pack's size. Small
  // windows under a small limit keep it to a few megabytes, at no cost measured for objects of
  // the size of commits.
  run.arguments.insert(run.arguments.begin(),
                       {"-c", "core.packedGitWindowSize=1m", "-c", "core.packedGitLimit=2m"});
  run.gather_output = std::chrono::microseconds(500);
  return run;
}

std::optional<BatchObject> parse_first_batch_object(std::string_view output) {
  std::size_t header_end = output.find('\n');
  if (header_end == std::string_view::npos) return std::nullopt;
  std::string_view header = output.substr(0, header_end);
  std::size_t first_blank = header.find(' ');
  std::size_t second_blank = header.rfind(' ');
  // "<name> missing" has a single blank, so both searches find the same one and the answer is
  // none.
  if (first_blank == std::string_view::npos || second_blank == first_blank) return std::nullopt;
  std::size_t size = 0;
  std::string_view size_text = header.substr(second_blank + 1);
  auto [end, error] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  // The size must be a number to its last character, and that many bytes must be there; the line
  // feed after the content is not required here.
  if (error != std::errc() || end != size_text.data() + size_text.size() ||
      output.size() - header_end - 1 < size) {
    return std::nullopt;
  }
  return BatchObject{header.substr(0, first_blank),
                     header.substr(first_blank + 1, second_blank - first_blank - 1),
                     output.substr(header_end + 1, size)};
}

namespace {

std::optional<std::uint64_t> decimal_size(std::string_view text) {
  // from_chars takes no plus sign, so one is removed here; a second one, a minus sign or a value
  // beyond 64 bits gives none.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The size of the object whose header line this is, when it names `id` and `type`.
std::optional<std::uint64_t> header_size(std::string_view header, std::string_view id,
                                         std::string_view type) {
  std::size_t first = header.find(' ');
  std::size_t second = first == std::string_view::npos ? first : header.find(' ', first + 1);
  // Exactly two blanks are allowed, which also turns away "<name> missing".
  if (second == std::string_view::npos || header.find(' ', second + 1) != std::string_view::npos ||
      header.substr(0, first) != id || header.substr(first + 1, second - first - 1) != type)
    return std::nullopt;
  return decimal_size(header.substr(second + 1));
}

}  // namespace

std::optional<std::vector<std::string_view>> parse_batch_blobs(
    std::string_view output, std::span<const std::string_view> ids) {
  return parse_batch_objects(output, ids, "blob");
}

std::optional<std::vector<std::string_view>> parse_batch_objects(
    std::string_view output, std::span<const std::string_view> ids, std::string_view type) {
  std::vector<std::string_view> contents;
  contents.reserve(ids.size());
  for (std::string_view id : ids) {
    std::size_t header_end = output.find('\n');
    if (header_end == std::string_view::npos) return std::nullopt;
    auto size = header_size(output.substr(0, header_end), id, type);
    std::string_view rest = output.substr(header_end + 1);
    // More than `*size` bytes are needed, because the line feed at index `*size` is read next. For
    // "a1 blob 3\nfoo\n" the rest is the 4 bytes "foo\n", and the line feed is at index 3.
    if (!size || rest.size() <= *size || rest[*size] != '\n') return std::nullopt;
    contents.push_back(rest.substr(0, *size));
    output = rest.substr(*size + 1);
  }
  // Bytes left after the last id fail the whole read. No ids with empty output gives an empty
  // list, not none.
  if (!output.empty()) return std::nullopt;
  return contents;
}

// The ids are kept as a span of views, so the list and its texts must outlive the splitter; the
// type is copied.
BatchObjectSplitter::BatchObjectSplitter(
    std::span<const std::string_view> ids, std::string_view type,
    std::function<void(std::size_t index, std::string_view content)> object)
    : ids_(ids), type_(type), object_(std::move(object)) {}

// Pieces may be cut anywhere: bytes wait in `pending_` until a header line, its content and the
// closing line feed are all there. Returning true means only that nothing is wrong so far; ask
// finished() at the end of the output.
bool BatchObjectSplitter::take(std::string_view bytes) {
  if (!good_) return false;
  pending_.append(bytes);
  for (;;) {
    std::string_view unread = std::string_view(pending_).substr(offset_);
    std::size_t header_end = unread.find('\n');
    if (header_end == std::string_view::npos) break;
    // A header line after the last object asked for is an error. `good_` stays false from then on,
    // so later calls fail at once.
    if (next_ == ids_.size()) return good_ = false;
    auto size = header_size(unread.substr(0, header_end), ids_[next_], type_);
    if (!size) return good_ = false;
    // Waits for the closing line feed too: with size 3 and only "foo" arrived, 3 <= 3 stops here.
    if (unread.size() - header_end - 1 <= *size) break;  // the rest is still to come
    std::string_view rest = unread.substr(header_end + 1);
    if (rest[*size] != '\n') return good_ = false;
    // The content points into `pending_` and is valid only during this call; a callback that needs
    // it longer must copy it.
    object_(next_++, rest.substr(0, *size));
    // Skips the header, its line feed, the content and the closing line feed: 9 + 1 + 3 + 1 = 14
    // for "a1 blob 3\nfoo\n".
    offset_ += header_end + 1 + *size + 1;
  }
  // Drop what was read once it is most of the buffer, so that it stays about one object long.
  if (offset_ > pending_.size() / 2) {
    // Past the halfway point, fewer bytes move than are dropped, which keeps the copying in
    // proportion to the output read.
    pending_.erase(0, offset_);
    offset_ = 0;
  }
  return true;
}

}  // namespace vellumark
