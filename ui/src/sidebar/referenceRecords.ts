// What the branch and tag commands answer, as the backend writes them.
import type { RepositorySnapshot, WorktreeRecord } from "../repository/types";

export interface BranchCheckoutResult {
  contractVersion: number;
  repository: RepositorySnapshot;
  stashed: boolean;
  output: string;
}

export interface BranchUpstreamQuery {
  contractVersion: number;
  branch: string;
  target: string;
  upstream: string | null;
  suggestedUpstream: string | null;
  remoteBranches: string[];
}

export interface BranchDeletionPlan {
  contractVersion: number;
  branch: string;
  target: string;
  current: boolean;
  mergedIntoHead: boolean;
  uniqueCommits: number;
  worktree: (WorktreeRecord & { head?: string | null }) | null;
  deletionPath: string;
  /** Ignored files the worktree's removal would delete, when the backend lists them. */
  ignoredFiles?: string[];
}

export interface TagShorthandResolution {
  contractVersion: number;
  input: string;
  resolved: string;
  changed: boolean;
}
