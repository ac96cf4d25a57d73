// The hosting records as the backend writes them, in one place for the hosting views.
export type {
  HostingJobLog,
  HostingPullRequestSummary,
  HostingRepositoryView,
  HostingRunDetails,
  HostingWorkflow,
  WorkflowDispatchDefinition,
  WorkflowDispatchReference,
  WorkflowDispatchReferences,
  WorkflowEnvironments,
  WorkflowJob,
  WorkflowRun,
  WorkflowStep,
} from "../ipc/generated/commandResults";
