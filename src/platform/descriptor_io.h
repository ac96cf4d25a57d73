#pragma once

// Whole reads and writes of an open file descriptor, retried on interruption.

#include <expected>
#include <string>
#include <string_view>

namespace vellumark::platform {

// Everything up to the end of the file, or the errno of the failed read.
std::expected<std::string, int> read_descriptor(int fd);
// All the bytes, or the errno of the failed write.
std::expected<void, int> write_descriptor(int fd, std::string_view bytes);

}  // namespace vellumark::platform
