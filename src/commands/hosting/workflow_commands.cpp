/*
 * Handles requests about GitHub workflows: rerunning or cancelling a run, dispatching a workflow,
 * and reading the definition, environments and tags a dispatch needs. Each handler validates the
 * repository first, then whatever ids, mode, reference or inputs it takes, and hands the rest to a
 * work function inside guarded. The handlers share no state, and a failed check ends the call with
 * its own error before guarded is entered.
 */
#include "commands/hosting/workflow_commands.h"

#include <optional>
#include <string>

#include "commands/hosting/guarded_work.h"
#include "errors/try.h"
#include "hosting/hosting_provider.h"
#include "hosting/repository_identity.h"
#include "hosting/workflows/workflow_command_checks.h"
#include "hosting/workflows/workflow_dispatch_records.h"
#include "hosting/workflows/workflow_dispatch_work.h"
#include "hosting/workflows/workflow_run_actions.h"

namespace vellumark {
namespace hosting {
namespace {

// Each text is used in two places, the handler's guarded call and its entry in the table below,
// and the two have to stay the same for one command to report one message.
constexpr std::string_view kRerunBrokeDown = "Could not rerun the workflow run.";
constexpr std::string_view kCancelBrokeDown = "Could not cancel the workflow run.";
constexpr std::string_view kDispatchBrokeDown = "Could not dispatch the workflow.";
// Shared by the two handlers that read a definition, with and without a reference.
constexpr std::string_view kDefinitionBrokeDown = "Could not load the workflow definition.";
constexpr std::string_view kEnvironmentsBrokeDown = "Could not load repository environments.";
constexpr std::string_view kTagsBrokeDown = "Could not load repository tags.";

// Every check runs before gh is located: a refused request reaches no program.

GhResult<void> rerun_hosting_workflow_run(const CommandContext&,
                                          const contract::RerunHostingWorkflowRunArguments& args) {
  std::string repository = VM_TRY(validate_github_repository(args.repository));
  VM_TRY(check_run_id(args.run_id));
  // Converting the mode counts as a check too: a text with no matching WorkflowRerunMode ends the
  // call here, before any rerun is attempted.
  WorkflowRerunMode mode = VM_TRY(workflow_rerun_mode(args.mode));
  return guarded(kRerunBrokeDown,
                 [&] { return rerun_hosting_workflow_run_work(repository, args.run_id, mode); });
}

GhResult<void> cancel_hosting_workflow_run(
    const CommandContext&, const contract::CancelHostingWorkflowRunArguments& args) {
  std::string repository = VM_TRY(validate_github_repository(args.repository));
  VM_TRY(check_run_id(args.run_id));
  return guarded(kCancelBrokeDown,
                 [&] { return cancel_hosting_workflow_run_work(repository, args.run_id); });
}

// The reply's string is optional, so a successful dispatch can come back without one.
GhResult<std::optional<std::string>> dispatch_hosting_workflow(
    const CommandContext&, const contract::DispatchHostingWorkflowArguments& args) {
  std::string repository = VM_TRY(validate_github_repository(args.repository));
  VM_TRY(check_workflow_id(args.workflow_id));
  VM_TRY(check_dispatch_reference(args.reference));
  VM_TRY(check_dispatch_inputs(args.inputs));
  // The body is built after its parts are checked and still outside guarded, so a failure to build
  // it keeps its own error instead of being reported as a failed dispatch.
  std::string body = VM_TRY(dispatch_request_body(args.reference, args.inputs));
  return guarded(kDispatchBrokeDown, [&] {
    // The reference and inputs reach the work only through body; a new dispatch field has to be
    // added to dispatch_request_body.
    return dispatch_hosting_workflow_work(repository, args.workflow_id, body);
  });
}

GhResult<std::string> query_workflow_manual_dispatch(
    const CommandContext&, const contract::QueryWorkflowManualDispatchArguments& args) {
  std::string repository = VM_TRY(validate_github_repository(args.repository));
  VM_TRY(check_workflow_id(args.workflow_id));
  // No reference is passed here; query_workflow_dispatch_definition is the variant that reads the
  // definition at a chosen one.
  return guarded(kDefinitionBrokeDown,
                 [&] { return query_workflow_manual_dispatch_work(repository, args.workflow_id); });
}

GhResult<WorkflowEnvironments> query_workflow_environments(
    const CommandContext&, const contract::QueryWorkflowEnvironmentsArguments& args) {
  std::string repository = VM_TRY(validate_github_repository(args.repository));
  // Environments belong to the repository, so no workflow id is taken or checked.
  return guarded(kEnvironmentsBrokeDown,
                 [&] { return query_workflow_environments_work(repository); });
}

GhResult<WorkflowDispatchReferences> query_workflow_dispatch_tags(
    const CommandContext&, const contract::QueryWorkflowDispatchTagsArguments& args) {
  std::string repository = VM_TRY(validate_github_repository(args.repository));
  return guarded(kTagsBrokeDown, [&] { return query_workflow_dispatch_tags_work(repository); });
}

GhResult<WorkflowDispatchDefinition> query_workflow_dispatch_definition(
    const CommandContext&, const contract::QueryWorkflowDispatchDefinitionArguments& args) {
  std::string repository = VM_TRY(validate_github_repository(args.repository));
  VM_TRY(check_workflow_id(args.workflow_id));
  // This is a different check from the check_dispatch_reference used when dispatching, so the two
  // are not interchangeable.
  VM_TRY(check_workflow_reference(args.reference));
  return guarded(kDefinitionBrokeDown, [&] {
    return query_workflow_dispatch_definition_work(repository, args.workflow_id, args.reference);
  });
}

}  // namespace

// Sits inside hosting because the handlers are in that namespace's unnamed part and can be named
// without qualification here.
std::vector<CommandHandler> workflow_command_handlers() {
  return {
      command(rerun_hosting_workflow_run, kRerunBrokeDown),
      command(cancel_hosting_workflow_run, kCancelBrokeDown),
      command(dispatch_hosting_workflow, kDispatchBrokeDown),
      command(query_workflow_manual_dispatch, kDefinitionBrokeDown),
      command(query_workflow_environments, kEnvironmentsBrokeDown),
      command(query_workflow_dispatch_tags, kTagsBrokeDown),
      command(query_workflow_dispatch_definition, kDefinitionBrokeDown),
  };
}

}  // namespace hosting

// The header declares this function in vellumark, one namespace further out than the handlers, so
// it only forwards.
std::vector<CommandHandler> workflow_commands() { return hosting::workflow_command_handlers(); }

}  // namespace vellumark
