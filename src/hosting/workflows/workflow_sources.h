#pragma once

// Where a run's workflow file and the reusable workflows it calls lie in the repository, read
// from the run record and the file's text before anything is fetched.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::hosting {

// The workflow file's path of a run's "path" member: the text before its first "@"
// (".github/workflows/ci.yml@refs/heads/main" names ".github/workflows/ci.yml").
std::string_view workflow_file_path(std::string_view run_path);

// True for a YAML file under .github/workflows/ of plain characters at a full SHA-1 commit id;
// nothing else is asked of GitHub.
bool workflow_file_fetchable(std::string_view path, std::string_view commit);

// Every local reusable workflow a "uses:" line of the file calls, as written (with its leading
// "./"), match after match from the top; repeats included.
std::vector<std::string> reusable_workflow_references(std::string_view workflow_source);

// The repository path a reference names: without its leading "./".
std::string_view reusable_workflow_path(std::string_view reference);

}  // namespace vellumark::hosting
