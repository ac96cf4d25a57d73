// Which list the review pane shows per repository ("commit": the changed files of what is
// selected; "repository": the file browser), when the browser may show, the folders open in
// it, and a file the browser was asked to show. Modes chosen by the user and open folders are
// stored; a return to "commit" because the browser cannot show is not.
import type { RepositorySnapshot } from "../../repository/types";
import type { RepositorySelection } from "../../store/selection";
import { readFolders, readMode, storeFolders, storeMode, type FileListMode } from "./browserStorage";
import { ancestorsOf } from "./fileTree";

export const NOT_CHECKED_OUT_TEXT = "Viewing the full repo requires checking out the branch";

/** The browser shows a branch's checked-out files: with the draft, nothing or HEAD selected, and no stash. */
export function repositoryModePossible(repository: RepositorySnapshot | null, selection: RepositorySelection): boolean {
  if (repository === null || repository.isBare || selection.selectedStash !== null || selection.comparison !== null) return false;
  if (repository.head.kind !== "branch" || !repository.head.commit) return false;
  return selection.draftSelected || selection.selectedCommitId === null || selection.selectedCommitId === repository.head.commit;
}

export interface ListModeState {
  modes: ReadonlyMap<string, FileListMode>;
  folders: ReadonlyMap<string, ReadonlySet<string>>;
  /** A file to show and review once the browser is up, per repository. */
  reveal: ReadonlyMap<string, string>;
}

export class ListModeStore {
  private state: ListModeState = { modes: new Map(), folders: new Map(), reveal: new Map() };
  private readonly listeners = new Set<() => void>();

  getState = (): ListModeState => this.state;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<ListModeState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  /** The repository's mode: the one in use, else the stored one, else "commit". */
  modeOf(repository: string): FileListMode {
    return this.state.modes.get(repository) ?? readMode(repository) ?? "commit";
  }

  setMode(repository: string, mode: FileListMode, store = true): void {
    if (store) storeMode(repository, mode);
    if (this.state.modes.get(repository) === mode) return;
    this.set({ modes: new Map(this.state.modes).set(repository, mode) });
  }

  foldersOf(repository: string): ReadonlySet<string> {
    return this.state.folders.get(repository) ?? new Set(readFolders(repository));
  }

  private setFolders(repository: string, folders: ReadonlySet<string>): void {
    storeFolders(repository, folders);
    this.set({ folders: new Map(this.state.folders).set(repository, folders) });
  }

  setOpen(repository: string, folder: string, open: boolean): void {
    const folders = new Set(this.foldersOf(repository));
    if (open === folders.has(folder)) return;
    if (open) folders.add(folder);
    else folders.delete(folder);
    this.setFolders(repository, folders);
  }

  /** Opens every folder holding the path. */
  openAncestors(repository: string, path: string): void {
    const current = this.foldersOf(repository);
    const missing = ancestorsOf(path).filter((folder) => !current.has(folder));
    if (missing.length > 0) this.setFolders(repository, new Set([...current, ...missing]));
  }

  /** "Show in repository tree": the browser opens (and stays the stored mode) with the path's folders open; a file is reviewed. */
  showInTree(repository: string, path: string, folder = false): void {
    this.openAncestors(repository, folder ? `${path}/` : path);
    this.set({ reveal: new Map(this.state.reveal).set(repository, folder ? "" : path) });
    this.setMode(repository, "repository");
  }

  /** The file the browser was asked to show, handed over once. */
  takeReveal(repository: string): string | null {
    const path = this.state.reveal.get(repository) ?? null;
    if (path !== null) {
      const reveal = new Map(this.state.reveal);
      reveal.delete(repository);
      this.set({ reveal });
    }
    return path;
  }
}
