#include "git_command/verbs/git_cat_file.h"

#include <charconv>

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

GitRun batch_run(const std::filesystem::path& repository, std::string_view input) {
  return cat_file(repository, "--batch", input);
}

std::optional<BatchObject> parse_first_batch_object(std::string_view output) {
  std::size_t header_end = output.find('\n');
  if (header_end == std::string_view::npos) return std::nullopt;
  std::string_view header = output.substr(0, header_end);
  std::size_t first_blank = header.find(' ');
  std::size_t second_blank = header.rfind(' ');
  if (first_blank == std::string_view::npos || second_blank == first_blank) return std::nullopt;
  std::size_t size = 0;
  std::string_view size_text = header.substr(second_blank + 1);
  auto [end, error] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  if (error != std::errc() || end != size_text.data() + size_text.size() ||
      output.size() - header_end - 1 < size) {
    return std::nullopt;
  }
  return BatchObject{header.substr(0, first_blank),
                     header.substr(first_blank + 1, second_blank - first_blank - 1),
                     output.substr(header_end + 1, size)};
}

}  // namespace vellumark
