#pragma once

#include <expected>
#include <string>

namespace vellumark::records {

// A read reduced to its outcome: the failure message, or "(accepted)".
template <class T>
std::string failure_of(const std::expected<T, std::string>& read) {
  return read ? std::string("(accepted)") : read.error();
}

}  // namespace vellumark::records
