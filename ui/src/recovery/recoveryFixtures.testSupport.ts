// Recovery plans for tests: a merge stopped on two conflicted paths, and a rebase with nothing
// left to resolve.
import type { OperationRecoveryPlan } from "../actions/mergeRecords";

export const recoveryPlan = (over: Partial<OperationRecoveryPlan> = {}): OperationRecoveryPlan => ({
  contractVersion: 1,
  state: "merge",
  conflictedPaths: ["a.txt", "b.txt"],
  rerereEnabled: false,
  rerereAutoupdate: false,
  mergeDrivers: [],
  commits: [],
  canContinue: false,
  canSkip: false,
  canAbort: true,
  continueCommand: "git merge --continue",
  skipCommand: null,
  abortCommand: "git merge --abort",
  safetyRef: null,
  originalHead: null,
  interruptedStep: null,
  leftoverPaths: [],
  heldLockFiles: [],
  ...over,
});

export const rebaseRecoveryPlan = (): OperationRecoveryPlan =>
  recoveryPlan({
    state: "rebase",
    conflictedPaths: [],
    canContinue: true,
    canSkip: true,
    continueCommand: "git rebase --continue",
    skipCommand: "git rebase --skip",
    abortCommand: "git rebase --abort",
  });
