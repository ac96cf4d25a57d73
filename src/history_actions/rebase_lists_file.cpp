/*
 * Carries the rebase lists from one process to another in a private file in place of environment
 * variables. The writing side turns them into name=value lines and owns the folder through
 * RebaseListsFile; the reading side wraps an environment lookup so that callers ask for a variable
 * the same way wherever it lives.
 */
#include "history_actions/rebase_lists_file.h"

#include <cstring>

#include "errors/try.h"
#include "platform/private_folder.h"
#include "state_files/state_file_read.h"
#include "text/text_lines.h"

namespace vellumark {

bool rebase_variable_travels_in_file(std::string_view name) {
  return name == kRebaseOrderVariable || name == kRebaseFixupVariable ||
         name == kRebaseTodoVariable;
}

std::string rebase_lists_file_text(const RebaseVariables& lists) {
  std::string text;
  for (const auto& [name, value] : lists) {
    text += name;
    text += '=';
    text += value;
    text += '\n';
  }
  return text;
}

std::expected<std::map<std::string, std::string, std::less<>>, std::string>
read_rebase_lists_file_text(std::string_view text) {
  std::map<std::string, std::string, std::less<>> lists;
  for (std::string_view line : text::text_lines(text, true)) {
    if (line.empty()) continue;
    // Only the first equals sign splits, so a value may hold more: "a=b=c" gives the name "a" and
    // the value "b=c".
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      return std::unexpected(std::string("the rebase lists file is not in its form"));
    }
    lists.emplace(line.substr(0, equals), line.substr(equals + 1));
  }
  return lists;
}

std::expected<EnvironmentLookup, std::string> rebase_plan_lookup(EnvironmentLookup environment) {
  std::optional<std::string> file = environment(kRebaseListsFileVariable);
  // Without the file variable the plain environment answers for every name, the lists included.
  if (!file) return environment;
  std::optional<std::string> text = VM_TRY(read_state_file(*file));
  if (!text) return std::unexpected("could not read " + *file);
  auto lists = VM_TRY(read_rebase_lists_file_text(*text));
  // The returned lookup owns the parsed lists, so it no longer needs the file.
  return [lists = std::move(lists), environment = std::move(environment)](
             std::string_view name) -> std::optional<std::string> {
    if (!rebase_variable_travels_in_file(name)) return environment(name);
    auto found = lists.find(name);
    // A list absent from the file counts as unset and is not sought in the environment.
    if (found == lists.end()) return std::nullopt;
    return found->second;
  };
}

std::expected<RebaseListsFile, std::string> RebaseListsFile::write(const RebaseVariables& lists) {
  auto folder = platform::make_private_folder("vellumark-rebase");
  if (!folder) return std::unexpected(std::string(std::strerror(folder.error())));
  auto file = platform::write_private_file(*folder, "lists", rebase_lists_file_text(lists));
  if (!file) {
    // No RebaseListsFile exists yet whose destructor would remove the folder.
    platform::remove_private_folder(*folder);
    return std::unexpected(std::string(std::strerror(file.error())));
  }
  return RebaseListsFile(*folder, *file);
}

RebaseListsFile::RebaseListsFile(RebaseListsFile&& other) noexcept
    : folder_(std::move(other.folder_)), file_(std::move(other.file_)) {
  // A moved-from path has no guaranteed value; clearing it keeps the old object's destructor off
  // the folder the new one owns.
  other.folder_.clear();
}

RebaseListsFile::~RebaseListsFile() {
  if (!folder_.empty()) platform::remove_private_folder(folder_);
}

}  // namespace vellumark
