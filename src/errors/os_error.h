#pragma once

#include <string>
#include <system_error>

namespace vellumark {

// The operating system's description of an error number, as shown to the user:
// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);
std::string os_error_text(const std::error_code& error);

}  // namespace vellumark
