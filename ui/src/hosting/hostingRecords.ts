// The hosting records as the backend writes them. Kept in this one file so that the generated
// result types can replace them in one place.

export interface WorkflowRun {
  id: number;
  runAttempt: number | null;
  workflowId: number;
  event: string;
  status: string;
  conclusion: string | null;
  branch: string;
  createdAt: string;
  startedAt: string | null;
  updatedAt: string;
  url: string;
}

export interface HostingWorkflow {
  id: number;
  name: string;
  path: string;
  state: string;
  url: string;
  runs: WorkflowRun[];
}

export interface HostingPullRequestSummary {
  provider: string;
  number: number;
  title: string;
  state: string;
  draft: boolean;
  author: string;
  branch: string;
  targetBranchName: string;
  headSha: string;
  createdAt: string;
  url: string;
}

export interface HostingRepositoryView {
  provider: string;
  repository: string;
  workflows: HostingWorkflow[];
  pullRequests: HostingPullRequestSummary[];
}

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

export type { HostingJobLog } from "../ipc/generated/commandResults";

export interface WorkflowDispatchReference {
  name: string;
  kind: "branch" | "tag";
}

export interface WorkflowDispatchReferences {
  references: WorkflowDispatchReference[];
  referencesComplete: boolean;
}

export interface WorkflowDispatchDefinition {
  defaultBranch: string;
  workflowYaml: string;
  references: WorkflowDispatchReference[];
  referencesComplete: boolean;
}

export interface WorkflowEnvironments {
  names: string[];
  complete: boolean;
}
