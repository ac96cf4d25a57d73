// The entries the browser shows for one repository, and the changes made from it. Only the
// reply to the latest listing of the repository still shown is used; a change that fails keeps
// the tree as it is and leaves its message in the pane.
import type { CommandWrappers } from "../../ipc/commandWrappers";
import type { FileTreeEntry } from "../../ipc/generated/commandResults";
import type { ConfirmOptions } from "../../actions/actionFrame";
import { pathIn, renamedPath } from "./entryNames";
import { isUnder, type EntryKind } from "./fileTree";

/** The listing and the four changes as the commands take them, and what the window lends. */
export type FileBrowserBackend = Pick<
  CommandWrappers,
  "queryRepositoryFileTree" | "createWorktreeFile" | "createWorktreeDirectory" | "renameWorktreeEntry" | "deleteWorktreeEntry"
> & {
  confirm(question: string, options: ConfirmOptions): boolean | Promise<boolean>;
  now(): number;
  message(failure: unknown): string;
  /** The working tree changed: the draft and its counts are read again. */
  changed(path: string): void;
};

export interface FileBrowserState {
  path: string | null;
  entries: readonly FileTreeEntry[];
  /** True once a listing of `path` has arrived. */
  loaded: boolean;
  loading: boolean;
  loadError: string | null;
  /** The last failed change. */
  error: string | null;
  /** Folders made here that hold no file yet. */
  createdFolders: readonly string[];
  submitting: boolean;
}

const EMPTY: FileBrowserState = { path: null, entries: [], loaded: false, loading: false, loadError: null, error: null, createdFolders: [], submitting: false };

export const LOAD_FAILED_TEXT = "Could not load repository files.";

export const deleteQuestion = (path: string, isDirectory: boolean): string => `Delete ${isDirectory ? "folder" : "file"} “${path}”?`;

export class FileBrowserStore {
  private state: FileBrowserState = EMPTY;
  private readonly listeners = new Set<() => void>();
  private generation = 0;

  constructor(private readonly backend: FileBrowserBackend) {}

  getState = (): FileBrowserState => this.state;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<FileBrowserState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  /** The browser shows this repository: its files are listed (again). */
  show(path: string): Promise<void> {
    if (this.state.path !== path) this.set({ ...EMPTY, path });
    return this.load();
  }

  /** The browser went away: replies still on their way are dropped, made folders forgotten. */
  leave(): void {
    this.generation = Math.max(this.generation + 1, this.backend.now());
    this.set(EMPTY);
  }

  clearError(): void {
    if (this.state.error !== null) this.set({ error: null });
  }

  // The time in milliseconds, kept rising when two listings start within one.
  private nextGeneration(): number {
    this.generation = Math.max(this.generation + 1, this.backend.now());
    return this.generation;
  }

  async load(): Promise<void> {
    const path = this.state.path;
    if (path === null) return;
    const generation = this.nextGeneration();
    this.set({ loading: true, loadError: null });
    try {
      const reply = await this.backend.queryRepositoryFileTree({ path, generation });
      if (generation !== this.generation || reply.generation !== generation || this.state.path !== path) return;
      this.set({ entries: reply.entries, loaded: true, loading: false });
    } catch (failure) {
      if (generation !== this.generation || this.state.path !== path) return;
      this.set({ loading: false, loadError: this.backend.message(failure) || LOAD_FAILED_TEXT });
    }
  }

  /** Runs one change unless another is running; true when it succeeded. */
  private async change(run: (path: string) => Promise<unknown>, after: () => void): Promise<boolean> {
    const path = this.state.path;
    if (path === null || this.state.submitting) return false;
    this.set({ submitting: true, error: null });
    try {
      await run(path);
    } catch (failure) {
      if (this.state.path === path) this.set({ submitting: false, error: this.backend.message(failure) });
      return false;
    }
    if (this.state.path !== path) return true;
    this.set({ submitting: false });
    after();
    this.backend.changed(path);
    return true;
  }

  create(folder: string, name: string, entry: EntryKind): Promise<boolean> {
    const target = pathIn(folder, name);
    return this.change(
      (path) => (entry === "file" ? this.backend.createWorktreeFile({ path, filePath: target }) : this.backend.createWorktreeDirectory({ path, directoryPath: target })),
      () => {
        if (entry === "folder") this.set({ createdFolders: [...this.state.createdFolders, target] });
        void this.load();
      },
    );
  }

  rename(oldPath: string, name: string): Promise<boolean> {
    const newPath = renamedPath(oldPath, name);
    return this.change(
      (path) => this.backend.renameWorktreeEntry({ path, oldPath, newPath }),
      () => {
        const moved = this.state.createdFolders.map((folder) => (isUnder(folder, oldPath) ? newPath + folder.slice(oldPath.length) : folder));
        this.set({ createdFolders: moved });
        void this.load();
      },
    );
  }

  /** Asks first; a deleted entry and everything under it leave the tree at once. */
  async remove(entryPath: string, isDirectory: boolean): Promise<boolean> {
    if (this.state.path === null || this.state.submitting) return false;
    const name = entryPath.split("/").pop() || entryPath;
    const asked = { title: `Delete ${isDirectory ? "folder" : "file"}`, okLabel: `Delete ${name}`, destructive: true };
    if (!(await this.backend.confirm(deleteQuestion(entryPath, isDirectory), asked))) return false;
    if (this.state.path === null || this.state.submitting) return false;
    return this.change(
      (path) => this.backend.deleteWorktreeEntry({ path, entryPath, isDirectory }),
      () =>
        this.set({
          entries: this.state.entries.filter((entry) => !isUnder(entry.path, entryPath)),
          createdFolders: this.state.createdFolders.filter((folder) => !isUnder(folder, entryPath)),
        }),
    );
  }
}
