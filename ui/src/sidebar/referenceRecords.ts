// What the branch and tag commands answer, as the backend writes them.
export type {
  BranchCheckoutResult,
  BranchDeletionPlan,
  BranchUpstreamQuery,
  TagShorthandResolution,
  WorktreeListEntry,
} from "../ipc/generated/commandResults";
