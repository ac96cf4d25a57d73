export * from "./commands";
export * from "./specialCommands";
export * from "./errors";
export * from "./failurePresentation";
export * from "./events";
export * from "./generation";
export * from "./shell";
export { CONTRACT_VERSION, ContractError, assertContract } from "./contract";
export { MUTATING_COMMANDS } from "./mutationQueue";
export { invokeNative, invokeVersioned, invokeRaw } from "./client";
export { isNativeShell } from "./transport";
export { subscribeToolDiscovery, toolDiscoveryGeneration } from "./toolDiscovery";
// The backend writes and reads one set of repository states; both contracts name it.
export type { RepositoryState } from "./commands";
// The same for the action of the interactive rebase action commands.
export type { InteractiveRebaseAction } from "./commands";
// The plans a command answers come back as another command's argument in the same form.
export type {
  ChangedTag,
  StackPushBranch,
  StackPushPlan,
  TagPushTarget,
  TagReconciliationPlan,
  TagsOnCommitPlan,
} from "./commands";
export type { WorkflowBranchPushPlan } from "./specialCommands";
export type * from "./records";
