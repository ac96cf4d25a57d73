// Opens a repository, or one of its files, in the IDE the user configured; without one the
// settings open at the tools section to set it.
import { openRepositoryInIde, openWorktreeFile, showFailure } from "../ipc";
import { readExternalIdePath } from "../preferences/preferences";
import { askForIdeCommand } from "../settings/ideCommandRequest";
import { ideFailureContext } from "../shell/openSettingsRequest";
import { workspace } from "../store/workspace";

/** `entryPath` "" opens the repository itself. */
export async function openInIde(path: string, entryPath = ""): Promise<void> {
  workspace.clearFeedback();
  const idePath = readExternalIdePath();
  if (!idePath) {
    askForIdeCommand();
    return;
  }
  try {
    if (entryPath === "") await openRepositoryInIde({ path, idePath });
    else await openWorktreeFile({ path, filePath: entryPath, idePath });
  } catch (failure) {
    showFailure(workspace, failure, ideFailureContext);
  }
}
