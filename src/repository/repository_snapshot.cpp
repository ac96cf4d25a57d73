/*
 * Gives each repository state its fixed text, in camel case where the name has two words.
 */
#include "repository/repository_snapshot.h"

namespace vellumark {

std::string_view repository_state_text(RepositoryState state) {
  switch (state) {
    case RepositoryState::Clean:
      return "clean";
    case RepositoryState::Conflict:
      return "conflict";
    case RepositoryState::Merge:
      return "merge";
    case RepositoryState::Rebase:
      return "rebase";
    case RepositoryState::CherryPick:
      return "cherryPick";
    case RepositoryState::Revert:
      return "revert";
    case RepositoryState::Bisect:
      return "bisect";
  }
  // Reached only by a value that matches no enumerator, such as one cast from an integer.
  return "clean";
}

}  // namespace vellumark
