/*
 * Copies the variable's old value before the first change, since setenv may invalidate the pointer
 * from getenv; a variable that was not set stays nullopt, distinct from an empty one.
 */
#include "support/scoped_variable.h"

#include <stdlib.h>

#include <utility>

namespace vellumark::testing {

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  if (const char* before = ::getenv(name_.c_str())) before_ = before;
  set(value);
}

ScopedVariable::~ScopedVariable() { restore(); }

void ScopedVariable::set(const std::optional<std::string>& value) const {
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

}  // namespace vellumark::testing
