// The one decision, the first time nothing is loading, whether the Open dialog greets the
// user. Later changes never reopen it.

export interface StartupScreenInputs {
  repositoryLoading: boolean;
  startupSetupPending: boolean;
  setupOpen: boolean;
  settingsOpen: boolean;
  hasActiveRepository: boolean;
  pullRequestTabActive: boolean;
  repositoryError: string | null;
}

export type StartupScreenDecision = "wait" | "open-dialog" | "leave";

export function decideStartupScreen(inputs: StartupScreenInputs): StartupScreenDecision {
  if (inputs.repositoryLoading || inputs.startupSetupPending || inputs.setupOpen || inputs.settingsOpen) return "wait";
  if (inputs.hasActiveRepository || inputs.pullRequestTabActive || inputs.repositoryError) return "leave";
  return "open-dialog";
}

// Feeds successive states; answers true exactly once, when the dialog should open.
export function createStartupScreenGate(): (inputs: StartupScreenInputs) => boolean {
  let decided = false;
  return (inputs) => {
    if (decided) return false;
    const decision = decideStartupScreen(inputs);
    if (decision === "wait") return false;
    decided = true;
    return decision === "open-dialog";
  };
}
