// The hosting records as the backend writes them. Kept in this one file so that the generated
// result types can replace them in one place.

export type {
  HostingJobLog,
  HostingPullRequestSummary,
  HostingRepositoryView,
  HostingWorkflow,
  WorkflowDispatchDefinition,
  WorkflowDispatchReference,
  WorkflowDispatchReferences,
  WorkflowEnvironments,
  WorkflowRun,
} from "../ipc/generated/commandResults";
import type { WorkflowRun } from "../ipc/generated/commandResults";

export interface WorkflowStep {
  name: string;
  number: number;
  status: string;
  conclusion: string | null;
  startedAt: string | null;
  completedAt: string | null;
}

export interface WorkflowJob {
  id: number;
  name: string;
  status: string;
  conclusion: string | null;
  startedAt: string | null;
  completedAt: string | null;
  url: string | null;
  steps: WorkflowStep[];
}

export interface HostingRunDetails {
  run: WorkflowRun;
  jobs: WorkflowJob[];
  jobsComplete: boolean;
  workflowSource: string | null;
  reusableWorkflowSources: Record<string, string>;
}
