#include "commands/references/reference_commands.h"

#include "references/reference_listing.h"
#include "references/reference_records.h"

namespace vellumark {

std::vector<CommandHandler> reference_commands() {
  using namespace contract;
  return {
      command(query_repository_references_work, &QueryRepositoryReferencesArguments::path,
              &QueryRepositoryReferencesArguments::query),
  };
}

}  // namespace vellumark
