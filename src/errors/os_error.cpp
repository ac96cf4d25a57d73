/*
 * Turns system error numbers and codes into user text; a code of any category other than system or
 * generic gives its own message, without a number.
 */
#include "errors/os_error.h"

#include <cstring>

#include <fmt/format.h>

namespace vellumark {

std::string os_error_text(int error_number) {
  return fmt::format("{} (os error {})", std::strerror(error_number), error_number);
}

std::string os_error_text(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    return os_error_text(error.value());
  }
  return error.message();
}

}  // namespace vellumark
