// What the branch and tag commands answer, as the backend writes them.
import type { BranchCheckoutResult as CheckoutRecord } from "../ipc/generated/commandResults";
import type { RepositorySnapshot } from "../repository/types";

export type { BranchDeletionPlan, BranchUpstreamQuery, WorktreeListEntry } from "../ipc/generated/commandResults";

/** The checkout record with the repository as the workspace holds it. */
export type BranchCheckoutResult = Omit<CheckoutRecord, "repository"> & { repository: RepositorySnapshot };

export interface TagShorthandResolution {
  contractVersion: number;
  input: string;
  resolved: string;
  changed: boolean;
}
