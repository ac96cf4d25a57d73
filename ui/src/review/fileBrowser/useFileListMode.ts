// The review pane's list mode for the repository in view: the browser while it is chosen and
// can show, else the changed files; and "Show in repository tree" from other views.
import { useEffect } from "react";
import type { RepositorySnapshot } from "../../repository/types";
import type { RepositorySelection } from "../../store/selection";
import type { FileListMode } from "./browserStorage";
import { listModes, useListModes } from "./fileBrowserController";
import { repositoryModePossible } from "./listMode";
import { SHOW_IN_REPOSITORY_TREE_EVENT } from "../../shell/windowEvents";

export function useFileListMode(repository: RepositorySnapshot, selection: RepositorySelection): { mode: FileListMode; possible: boolean } {
  useListModes();
  const path = repository.path;
  const possible = repositoryModePossible(repository, selection);
  const chosen = listModes.modeOf(path);

  // Once the browser cannot show, the pane goes back to the changed files (the stored choice stays).
  useEffect(() => {
    if (!possible && chosen === "repository") listModes.setMode(path, "commit", false);
  }, [possible, chosen, path]);

  useEffect(() => {
    const onShow = (event: Event) => {
      const detail = ((event as CustomEvent).detail ?? {}) as { path?: unknown; isDirectory?: unknown };
      if (typeof detail.path === "string" && detail.path !== "") listModes.showInTree(path, detail.path, detail.isDirectory === true);
    };
    window.addEventListener(SHOW_IN_REPOSITORY_TREE_EVENT, onShow);
    return () => window.removeEventListener(SHOW_IN_REPOSITORY_TREE_EVENT, onShow);
  }, [path]);

  return { mode: possible ? chosen : "commit", possible };
}
