// Which hosting view is in front: the run details over the graph pane and the form panel in the
// review column's place, each for one repository path.
import { useSyncExternalStore } from "react";
import type { HostingWorkflow } from "./hostingRecords";

export interface RunDetailsRequest {
  path: string;
  repository: string;
  workflowName: string;
  runId: number;
}

export interface DispatchedRun {
  reference: string;
  requestedAt: number;
  runUrl: string | null;
}

export interface WorkflowFormRequest {
  kind: "workflow";
  path: string;
  repository: string;
  currentBranch: string | null;
  workflow: HostingWorkflow;
  onDispatched(run: DispatchedRun): void;
}

export interface PullRequestFormRequest {
  kind: "pull-request";
  path: string;
  repository: string;
  /** The branch the form was opened for: its source. */
  currentBranch: string;
  onCreated?(): void;
}

export type HostingFormRequest = WorkflowFormRequest | PullRequestFormRequest;

export interface HostingViewState {
  runDetails: RunDetailsRequest | null;
  form: HostingFormRequest | null;
  formSide: "left" | "right";
}

let state: HostingViewState = { runDetails: null, form: null, formSide: "right" };
const listeners = new Set<() => void>();

function update(next: Partial<HostingViewState>): void {
  state = { ...state, ...next };
  for (const listener of [...listeners]) listener();
}

export const hostingViews = {
  get: () => state,
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
  openRunDetails: (request: RunDetailsRequest) => update({ runDetails: request }),
  closeRunDetails: () => update({ runDetails: null }),
  openForm: (request: HostingFormRequest) => update({ form: request }),
  closeForm: () => update({ form: null }),
  switchFormSide: () => update({ formSide: state.formSide === "left" ? "right" : "left" }),
  resetForTests: () => update({ runDetails: null, form: null, formSide: "right" }),
};

export function useHostingViews(): HostingViewState {
  return useSyncExternalStore(hostingViews.subscribe, hostingViews.get);
}
