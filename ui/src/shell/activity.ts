// The title bar's one activity label: the first of these that applies.

export interface ActivityInputs {
  commandPending: boolean;
  updatingWorkingTree: boolean;
  installingUpdate: boolean;
  checkingForUpdates: boolean;
  loadingMoreHistory: boolean;
  loadingHistory: boolean;
  loadingRepository: boolean;
  loadingDetails: "stash" | "commit" | null;
  loadingFileDiff: boolean;
  loadingCommitMessage: boolean;
}

export const IDLE_STATUS = "All good";

export const NO_ACTIVITY: ActivityInputs = {
  commandPending: false,
  updatingWorkingTree: false,
  installingUpdate: false,
  checkingForUpdates: false,
  loadingMoreHistory: false,
  loadingHistory: false,
  loadingRepository: false,
  loadingDetails: null,
  loadingFileDiff: false,
  loadingCommitMessage: false,
};

export function activityLabel(inputs: ActivityInputs): string | null {
  if (inputs.commandPending) return "Running Git action";
  if (inputs.updatingWorkingTree) return "Updating working tree";
  if (inputs.installingUpdate) return "Installing update";
  if (inputs.checkingForUpdates) return "Checking for updates";
  if (inputs.loadingMoreHistory) return "Loading more history";
  if (inputs.loadingHistory) return "Loading history";
  if (inputs.loadingRepository) return "Loading repository";
  if (inputs.loadingDetails) return `Loading ${inputs.loadingDetails} details`;
  if (inputs.loadingFileDiff) return "Loading file diff";
  if (inputs.loadingCommitMessage) return "Loading commit message";
  return null;
}

export interface StatusIndicator {
  kind: "busy" | "failed" | "idle";
  /** The indicator's accessible name and tooltip. */
  label: string;
}

/** A running activity first; else a failure that is still shown (an open that failed); else idle. */
export function statusIndicator(activity: string | null, failure: string | null): StatusIndicator {
  if (activity !== null) return { kind: "busy", label: activity };
  if (failure !== null) return { kind: "failed", label: failure };
  return { kind: "idle", label: IDLE_STATUS };
}
