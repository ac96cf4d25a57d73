// The plans of pulling and pushing the checked-out branch, as the flows read them.
import type { RepositorySnapshot } from "../repository/types";

export interface PullPlanView {
  branch: string;
  remote: string;
  remoteBranch: string;
  upstream: string;
  head: string;
  upstreamTarget: string | null;
  localAhead: number;
  remoteAhead: number;
  dirtyPaths: string[];
}

export interface PushPlanView {
  branch: string;
  remote: string;
  remoteBranch: string;
  upstream: string | null;
  head: string;
  upstreamTarget: string | null;
  localAhead: number;
  remoteAhead: number;
  willSetUpstream: boolean;
  forceWithLeaseAvailable: boolean;
}

/** The answer of every command that talks to a remote. */
export interface RemoteActionResult {
  repository: RepositorySnapshot;
  output: string;
}

export interface RebasePlanView {
  head: string;
  target: string;
  kind: string;
}

export type { SyncOperation } from "../store/workspaceTransitions";
