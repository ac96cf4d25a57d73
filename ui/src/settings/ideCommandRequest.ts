// "Open in IDE" without a configured command: the error says so and the Tools settings open on
// the field. The error is about the missing setting, so it goes once the field names a command.
import { workspace } from "../store/workspace";
import { OPEN_SETTINGS_EVENT } from "../shell/windowEvents";

export const IDE_COMMAND_MISSING = "Configure an IDE command in Settings first.";

export function askForIdeCommand(): void {
  workspace.setError(IDE_COMMAND_MISSING);
  window.dispatchEvent(new CustomEvent(OPEN_SETTINGS_EVENT, { detail: { section: "tools" } }));
}

// Called with every value the field stores: a command answers the request, an emptied field
// leaves the error as it is.
export function ideCommandStored(value: string): void {
  if (value.trim() !== "" && workspace.getState().command.error === IDE_COMMAND_MISSING) workspace.clearFeedback();
}
