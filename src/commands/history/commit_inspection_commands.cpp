#include "commands/history/commit_inspection_commands.h"

#include "history/inspection/commit_details.h"
#include "history/inspection/inspection_records.h"

namespace vellumark {

std::vector<CommandHandler> commit_inspection_commands() {
  using namespace contract;
  return {
      command(load_commit_details, &QueryCommitDetailsArguments::path,
              &QueryCommitDetailsArguments::commit, &QueryCommitDetailsArguments::parent,
              &QueryCommitDetailsArguments::generation),
      command(load_compare_diff_details, &QueryCompareDiffDetailsArguments::path,
              &QueryCompareDiffDetailsArguments::base, &QueryCompareDiffDetailsArguments::target,
              &QueryCompareDiffDetailsArguments::generation),
  };
}

}  // namespace vellumark
