#pragma once

// "git cat-file" in its batch forms: object names travel on standard input, so none can ever
// be read as an option.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "git_command/git_runner.h"

namespace vellumark {

// One "%(objectname)" line per name of the input ("<name> missing" for an unknown one).
GitRun batch_check_run(const std::filesystem::path& repository, std::string_view input);
// One "%(objectname) %(objecttype)" line per name of the input, the same way.
GitRun batch_type_run(const std::filesystem::path& repository, std::string_view input);
// Each object's "<id> <type> <size>" header line, then its bytes.
GitRun batch_run(const std::filesystem::path& repository, std::string_view input);
// The same written in large blocks rather than flushed after each object, read in large pieces,
// with the pack mapped a few megabytes at a time: for long lists of small objects.
GitRun buffered_batch_run(const std::filesystem::path& repository, std::string_view input);
// batch_run written in large blocks and read in large pieces: for the contents of many files
// (thousands of blobs, each flushed alone, took ten times git's own reading).
GitRun blob_batch_run(const std::filesystem::path& repository, std::string_view input);

// The header and the bytes of the first object of batch output; none when the output does
// not hold one whole object.
struct BatchObject {
  std::string_view id;
  std::string_view type;
  std::string_view content;
};
std::optional<BatchObject> parse_first_batch_object(std::string_view output);

// The contents of the blobs asked for, in the order asked, read strictly: each header names
// the id exactly as asked, the type "blob" and a decimal size, each content ends with a line
// feed, and nothing follows the last one. None when any of that fails.
std::optional<std::vector<std::string_view>> parse_batch_blobs(
    std::string_view output, std::span<const std::string_view> ids);
// The same for objects of the one type given ("commit").
std::optional<std::vector<std::string_view>> parse_batch_objects(
    std::string_view output, std::span<const std::string_view> ids, std::string_view type);

// The same read as the output arrives, so that a long batch is never held whole: each object's
// content goes to `object` with its place in `ids`.
class BatchObjectSplitter {
 public:
  BatchObjectSplitter(std::span<const std::string_view> ids, std::string_view type,
                      std::function<void(std::size_t index, std::string_view content)> object);
  // False once the output is not the objects asked for; nothing more is taken then.
  bool take(std::string_view bytes);
  // Every object asked for came whole, and nothing else.
  bool finished() const { return good_ && next_ == ids_.size() && pending_.size() == offset_; }

 private:
  std::span<const std::string_view> ids_;
  std::string type_;
  std::function<void(std::size_t, std::string_view)> object_;
  std::string pending_;
  std::size_t offset_ = 0;  // where the unread part of `pending_` starts
  std::size_t next_ = 0;
  bool good_ = true;
};

}  // namespace vellumark
