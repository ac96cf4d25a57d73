/*
 * Joins a title and a description into one commit message that ends in a newline, after refusing
 * input that cannot be used.
 */
#include "working_tree/commit/commit_message.h"

#include "text/unicode_space.h"

namespace vellumark {

Result<std::string> compose_commit_message(std::string_view title, std::string_view description) {
  std::string_view subject = trim_unicode_space(title);
  if (subject.empty()) return std::unexpected(AppError::refused("commit title cannot be empty"));
  if (subject.find('\0') != std::string_view::npos ||
      description.find('\0') != std::string_view::npos) {
    return std::unexpected(
        AppError::refused("commit message contains an unsupported NUL character"));
  }
  std::string message(subject);
  // Leading white space of the description stays: an indented first line keeps its indent.
  std::string_view body =
      description.substr(0, description.size() - trailing_unicode_space(description));
  // A description of white space alone adds nothing. Title " Fix " with description "  a\n" gives
  // "Fix\n\n  a\n".
  if (!trim_unicode_space(body).empty()) {
    message += "\n\n";
    message += body;
  }
  message += '\n';
  return message;
}

}  // namespace vellumark
