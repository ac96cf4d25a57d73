#pragma once

#include <optional>
#include <string>

namespace vellumark::testing {

// Sets (a value) or removes (no value) one variable of this process for the life of the object,
// then puts back what was there before, removing it again when it was not set.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

  // Changes the variable again within the scope; the value from before the scope still returns.
  void set(const std::optional<std::string>& value) const;
  // Puts back the value from before the scope now, as the end of the scope will again.
  void restore() const { set(before_); }

 private:
  std::string name_;
  std::optional<std::string> before_;
};

}  // namespace vellumark::testing
