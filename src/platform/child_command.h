#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_environment.h"

namespace vellumark::platform {

// Where a child's standard input comes from.
enum class ChildInput { Null, Pipe, Inherit };
// Where a child's standard output or error goes.
enum class ChildOutput { Pipe, Null, Inherit };

// One change of the environment a child inherits: a value to set, or none to remove the name.
struct EnvironmentChange {
  std::string name;
  std::optional<std::string> value;
};

// A child process not yet started: the program file, its arguments (never through a shell),
// the environment changes on top of the inherited environment, the working folder and the
// standard streams. Whoever builds it owns it until it is started.
class ChildCommand {
 public:
  explicit ChildCommand(std::filesystem::path program) : program_(std::move(program)) {}

  const std::filesystem::path& program() const { return program_; }

  ChildCommand& arg(std::string value) {
    arguments_.push_back(std::move(value));
    return *this;
  }
  ChildCommand& args(std::span<const std::string> values) {
    arguments_.insert(arguments_.end(), values.begin(), values.end());
    return *this;
  }
  const std::vector<std::string>& arguments() const { return arguments_; }

  // Changes apply in the order given, so a later change of a name wins.
  ChildCommand& set_env(std::string name, std::string value) {
    environment_.push_back({std::move(name), std::move(value)});
    return *this;
  }
  ChildCommand& remove_env(std::string name) {
    environment_.push_back({std::move(name), std::nullopt});
    return *this;
  }
  const std::vector<EnvironmentChange>& environment_changes() const { return environment_; }
  // What the child will see for the name: the last change of it, else the inherited value.
  std::optional<std::string> environment_value(std::string_view name) const;
  // The whole environment block ("NAME=value" each), inherited variables first in their order.
  std::vector<std::string> environment_block() const;

  ChildCommand& current_dir(std::filesystem::path folder) {
    working_dir_ = std::move(folder);
    return *this;
  }
  const std::optional<std::filesystem::path>& working_dir() const { return working_dir_; }

  ChildCommand& stdin_from(ChildInput input) {
    stdin_ = input;
    return *this;
  }
  ChildCommand& stdout_to(ChildOutput output) {
    stdout_ = output;
    return *this;
  }
  ChildCommand& stderr_to(ChildOutput output) {
    stderr_ = output;
    return *this;
  }
  ChildInput stdin_mode() const { return stdin_; }
  ChildOutput stdout_mode() const { return stdout_; }
  ChildOutput stderr_mode() const { return stderr_; }

 private:
  std::filesystem::path program_;
  std::vector<std::string> arguments_;
  std::vector<EnvironmentChange> environment_;
  std::optional<std::filesystem::path> working_dir_;
  ChildInput stdin_ = ChildInput::Null;
  ChildOutput stdout_ = ChildOutput::Pipe;
  ChildOutput stderr_ = ChildOutput::Pipe;
};

}  // namespace vellumark::platform
