// The file of the draft opened in the review overlay: its patch on one side, read again when
// the working tree changes, and for a binary image its preview as a blob address.
import { inlineFailureText } from "../ipc";
import type { FilePatch } from "../ipc/generated/commandResults";
import type { CommandWrappers } from "../ipc/commandWrappers";
import { readFilePatch, type FilePatchBackend } from "./filePatchReads";
import { isImagePath, REQUESTED_CONTEXT_LINES } from "./patchPresentation";

/** Where a file's patch comes from; absent for the uncommitted changes. */
export type PatchSource =
  | { kind: "commit"; commit: string; parent: string | null }
  | { kind: "compare"; base: string; target: string }
  | { kind: "stash"; reference: string; expectedCommit: string };

export interface ReviewFile {
  path: string;
  staged: boolean;
  oldPath?: string | null;
  source?: PatchSource;
  /** A conflicted draft file: the conflict view stands in for its patch. */
  conflicted?: boolean;
}

export type DiffViewMode = "unified" | "split";
export type DiffDisplayMode = "hunk" | "full";
export type DiffWhitespace = "show" | "ignoreAll";
export const FULL_DIFF_CONTEXT_LINES = 100000;
export const DIFF_CONTEXT_STEP_LINES = 5;

export type ImageState = { status: "none" } | { status: "loading" } | { status: "ready"; url: string } | { status: "failed"; message: string };

export interface ReviewDiffState {
  open: boolean;
  /** The selected review file; it stays selected when the overlay closes. */
  file: ReviewFile | null;
  patch: FilePatch | null;
  loading: boolean;
  error: string | null;
  image: ImageState;
  viewMode: DiffViewMode;
  displayMode: DiffDisplayMode;
  whitespace: DiffWhitespace;
  /** Extra context lines by hunk position (hunk mode). */
  extraContext: ReadonlyMap<number, number>;
  /** Where the diff of `path` is to be brought once its patch shows: a new-file line or a scroll offset. */
  focus: FocusRequest | null;
}

export type FocusRequest = { path: string; serial: number } & ({ newLine: number } | { scrollTop: number });

/** The patch reads of every source, the image preview, and the page's blob addresses. */
export type ReviewDiffBackend = FilePatchBackend &
  Pick<CommandWrappers, "loadWorktreeImagePreview"> & {
    /** Blob addresses: made here, never inlined markup (an SVG image can carry script). */
    createUrl(blob: Blob): string;
    revokeUrl(url: string): void;
  };

const INITIAL: ReviewDiffState = {
  open: false,
  file: null,
  patch: null,
  loading: false,
  error: null,
  image: { status: "none" },
  viewMode: "unified",
  displayMode: "hunk",
  whitespace: "show",
  extraContext: new Map(),
  focus: null,
};

const sameFile = (left: ReviewFile | null, right: ReviewFile | null) =>
  left?.path === right?.path && left?.staged === right?.staged && JSON.stringify(left?.source ?? null) === JSON.stringify(right?.source ?? null);

/** The context lines asked of the backend: everything in full mode, else enough for the hunks shown. */
export function requestedContextLines(state: Pick<ReviewDiffState, "displayMode" | "extraContext">): number {
  if (state.displayMode === "full") return FULL_DIFF_CONTEXT_LINES;
  return REQUESTED_CONTEXT_LINES + Math.max(0, ...state.extraContext.values());
}

export class ReviewDiffStore {
  private state: ReviewDiffState = INITIAL;
  private readonly listeners = new Set<() => void>();
  private repositoryPath: string | null = null;
  private generation = 0;
  private imageFor: string | null = null;

  constructor(private readonly backend: ReviewDiffBackend) {}

  getState = (): ReviewDiffState => this.state;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<ReviewDiffState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  /** Another repository: nothing of the last one's review stays. */
  setRepository(path: string | null): void {
    if (path === this.repositoryPath) return;
    this.repositoryPath = path;
    this.generation += 1;
    this.dropImage();
    this.set({ ...INITIAL, viewMode: this.state.viewMode, displayMode: this.state.displayMode });
  }

  repository = (): string | null => this.repositoryPath;

  /** The file shown in the overlay, or none while it is closed. */
  shownFile = (): ReviewFile | null => (this.state.open ? this.state.file : null);

  /** Shows the file; given a line, the whole file around its changes, that line brought into view. */
  open(file: ReviewFile, line: number | null = null): Promise<void> {
    const keep = sameFile(this.state.file, file);
    // Another file starts with no extra context; the same path of the draft keeps its patch shown.
    const samePath = this.state.file?.path === file.path;
    const focus: FocusRequest | null =
      line !== null && Number.isInteger(line) && line > 0 ? { path: file.path, serial: ++this.focusSerial, newLine: line } : null;
    this.set({
      open: true,
      file,
      ...(keep ? {} : { patch: null, error: null }),
      ...(samePath ? {} : { extraContext: new Map() }),
      // Without a line, a request for this file made just before (a blamed line) still holds.
      ...(focus ? { focus, displayMode: "full" as const } : this.state.focus?.path === file.path ? {} : { focus: null }),
    });
    if (!keep) this.dropImage();
    return this.reload();
  }

  /** Selects a file without showing it. */
  select(file: ReviewFile): void {
    if (!sameFile(this.state.file, file)) this.set({ file, patch: null, error: null, extraContext: new Map() });
  }

  setViewMode(viewMode: DiffViewMode): void {
    this.set({ viewMode });
  }

  setDisplayMode(displayMode: DiffDisplayMode): Promise<void> {
    this.set({ displayMode });
    return this.reload();
  }

  setWhitespace(whitespace: DiffWhitespace): Promise<void> {
    this.set({ whitespace, extraContext: new Map() });
    return this.reload();
  }

  /** "Show 5 more/fewer context lines" on the hunk at `hunk`. */
  changeExtraContext(hunk: number, more: boolean): Promise<void> {
    const extra = new Map(this.state.extraContext);
    const next = (extra.get(hunk) ?? 0) + (more ? DIFF_CONTEXT_STEP_LINES : -DIFF_CONTEXT_STEP_LINES);
    if (next > 0) extra.set(hunk, next);
    else extra.delete(hunk);
    const before = requestedContextLines(this.state);
    this.set({ extraContext: extra });
    return requestedContextLines(this.state) > before ? this.reload() : Promise.resolve();
  }

  private focusSerial = 0;

  /** Brings the diff of `path` to a new-file line (flashed) or a scroll offset once it shows. */
  requestFocus(path: string, where: { newLine: number } | { scrollTop: number }): void {
    this.set({ focus: { path, serial: ++this.focusSerial, ...where } });
  }

  /** The request has been carried out. */
  clearFocus(serial: number): void {
    if (this.state.focus?.serial === serial) this.set({ focus: null });
  }

  close(): void {
    this.generation += 1;
    this.dropImage();
    this.set({ open: false, loading: false });
  }

  /** Reads the open file's patch again (after a working-tree change). */
  async reload(): Promise<void> {
    const file = this.state.file;
    const path = this.repositoryPath;
    if (!this.state.open || file === null || path === null) return;
    const generation = ++this.generation;
    if (file.conflicted) {
      this.set({ loading: false, error: null, patch: null });
      return;
    }
    this.set({ loading: true, error: null });
    try {
      const reply = await readFilePatch(this.backend, file, { path, whitespace: this.state.whitespace, contextLines: requestedContextLines(this.state), generation });
      if (generation !== this.generation || reply.generation !== generation) return;
      const same = this.state.patch !== null && JSON.stringify(this.state.patch) === JSON.stringify(reply.patch);
      this.set({ patch: same ? this.state.patch : reply.patch, loading: false });
      if (reply.patch.binary && isImagePath(file.path) && file.source === undefined) await this.loadImage(path, file.path, generation);
    } catch (failure) {
      if (generation === this.generation) this.set({ loading: false, error: inlineFailureText(failure), patch: null });
    }
  }

  private async loadImage(path: string, filePath: string, generation: number): Promise<void> {
    if (this.imageFor === filePath && this.state.image.status === "ready") return;
    this.dropImage();
    this.set({ image: { status: "loading" } });
    try {
      const preview = await this.backend.loadWorktreeImagePreview({ path, filePath });
      if (generation !== this.generation) return;
      const url = this.backend.createUrl(new Blob([new Uint8Array(preview.bytes)], { type: preview.mime_type }));
      this.imageFor = filePath;
      this.set({ image: { status: "ready", url } });
    } catch (failure) {
      if (generation === this.generation) this.set({ image: { status: "failed", message: inlineFailureText(failure) } });
    }
  }

  private dropImage(): void {
    const image = this.state.image;
    if (image.status === "ready") this.backend.revokeUrl(image.url);
    this.imageFor = null;
    if (image.status !== "none") this.set({ image: { status: "none" } });
  }
}

/** The patch line that shows the file's line `wanted` (its new line number), else the nearest one that has a number. */
export function lineIndexNear(lines: readonly { newLine: number | null }[], wanted: number): number | null {
  let best: number | null = null;
  for (const [index, line] of lines.entries()) {
    if (line.newLine === null) continue;
    if (best === null || Math.abs(line.newLine - wanted) < Math.abs((lines[best].newLine ?? 0) - wanted)) best = index;
  }
  return best;
}
