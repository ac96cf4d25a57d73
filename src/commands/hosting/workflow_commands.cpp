#include "commands/hosting/workflow_commands.h"

#include <optional>
#include <string>

#include "errors/try.h"
#include "hosting/hosting_provider.h"
#include "hosting/workflows/workflow_command_checks.h"
#include "hosting/workflows/workflow_dispatch_records.h"

namespace vellumark {
namespace {

template <class T>
using Reply = hosting::GhResult<T>;
using namespace hosting;

// The gh work is not in this build yet: after the checks, the command says so.
std::unexpected<std::string> not_built(std::string_view name) {
  return std::unexpected(std::string("command ") + std::string(name) +
                         " is not available in this build of Vellumark");
}

Reply<void> rerun_hosting_workflow_run(const CommandContext&,
                                       const contract::RerunHostingWorkflowRunArguments& args) {
  VM_TRY(check_run_id(args.run_id));
  VM_TRY(workflow_rerun_mode(args.mode));
  return not_built("rerun_hosting_workflow_run");
}

Reply<void> cancel_hosting_workflow_run(const CommandContext&,
                                        const contract::CancelHostingWorkflowRunArguments& args) {
  VM_TRY(check_run_id(args.run_id));
  return not_built("cancel_hosting_workflow_run");
}

Reply<std::optional<std::string>> dispatch_hosting_workflow(
    const CommandContext&, const contract::DispatchHostingWorkflowArguments& args) {
  VM_TRY(check_workflow_id(args.workflow_id));
  VM_TRY(check_dispatch_reference(args.reference));
  VM_TRY(check_dispatch_inputs(args.inputs));
  VM_TRY(dispatch_request_body(args.reference, args.inputs));
  return not_built("dispatch_hosting_workflow");
}

Reply<std::string> query_workflow_manual_dispatch(
    const CommandContext&, const contract::QueryWorkflowManualDispatchArguments& args) {
  VM_TRY(check_workflow_id(args.workflow_id));
  return not_built("query_workflow_manual_dispatch");
}

Reply<WorkflowEnvironments> query_workflow_environments(
    const CommandContext&, const contract::QueryWorkflowEnvironmentsArguments&) {
  return not_built("query_workflow_environments");
}

Reply<WorkflowDispatchReferences> query_workflow_dispatch_tags(
    const CommandContext&, const contract::QueryWorkflowDispatchTagsArguments&) {
  return not_built("query_workflow_dispatch_tags");
}

Reply<WorkflowDispatchDefinition> query_workflow_dispatch_definition(
    const CommandContext&, const contract::QueryWorkflowDispatchDefinitionArguments& args) {
  VM_TRY(check_workflow_id(args.workflow_id));
  VM_TRY(check_workflow_reference(args.reference));
  return not_built("query_workflow_dispatch_definition");
}

}  // namespace

std::vector<CommandHandler> workflow_commands() {
  return {
      command(rerun_hosting_workflow_run, "Could not rerun the workflow run."),
      command(cancel_hosting_workflow_run, "Could not cancel the workflow run."),
      command(dispatch_hosting_workflow, "Could not dispatch the workflow."),
      command(query_workflow_manual_dispatch, "Could not load the workflow definition."),
      command(query_workflow_environments, "Could not load repository environments."),
      command(query_workflow_dispatch_tags, "Could not load repository tags."),
      command(query_workflow_dispatch_definition, "Could not load the workflow definition."),
  };
}

}  // namespace vellumark
