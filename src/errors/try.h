#pragma once

#include <expected>
#include <utility>

// Unwraps a std::expected or returns its error from the enclosing function, so that
// work functions read straight down.
#define VM_TRY(...)                                                                 \
  ({                                                                                \
    auto&& vm_try_result_ = (__VA_ARGS__);                                          \
    if (!vm_try_result_) return std::unexpected(std::move(vm_try_result_).error()); \
    std::move(vm_try_result_).value();                                              \
  })
