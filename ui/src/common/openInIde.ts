// Opens a repository, or one of its files, in the IDE the user configured; without one the
// settings open at the tools section to set it.
import { openRepositoryInIde, openWorktreeFile, showFailure } from "../ipc";
import { readExternalIdePath } from "../preferences/preferences";
import { ideFailureContext } from "../shell/openSettingsRequest";
import { workspace } from "../store/workspace";

// Asks the shell to open its settings at a section.
export const OPEN_SETTINGS_EVENT = "vellumark:open-settings";

/** `entryPath` "" opens the repository itself. */
export async function openInIde(path: string, entryPath = ""): Promise<void> {
  workspace.clearFeedback();
  const idePath = readExternalIdePath();
  if (!idePath) {
    workspace.setError("Configure an IDE command in Settings first.");
    window.dispatchEvent(new CustomEvent(OPEN_SETTINGS_EVENT, { detail: { section: "tools" } }));
    return;
  }
  try {
    if (entryPath === "") await openRepositoryInIde({ path, idePath });
    else await openWorktreeFile({ path, filePath: entryPath, idePath });
  } catch (failure) {
    showFailure(workspace, failure, ideFailureContext);
  }
}
