// A recovery plan for tests: a merge stopped on two conflicted paths.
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
  ...over,
});
