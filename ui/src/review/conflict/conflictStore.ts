// The conflict view's state for the window: the last conflict state of every file read, the
// planned blocks per file until they are written, the resolved and reopened paths of the
// operation in progress, and the accept, stage, take-back and choose actions.
import { inlineFailureText } from "../../ipc";
import {
  acceptResolutions,
  completedBlocks,
  plannedBlock,
  sideLines,
  type ConflictBackend,
  type ConflictResolutionState,
  type ConflictResolutionStatus,
  type PlannedBlock,
} from "./conflictPlan";
import { conflictedAmong, operationIdentity, resolvedAnnotations, visibleResolvedPaths, visibleUnresolvedPaths, type Annotation, type ResolutionSets } from "./conflictRecovery";

export interface ConflictViewState {
  path: string | null;
  state: ConflictResolutionState | null;
  loading: boolean;
  error: string | null;
  /** The outside-change refusal or a failed write or staging, shown until the next action. */
  actionError: string | null;
  planned: ReadonlyMap<string, ReadonlyMap<number, PlannedBlock>>;
  sets: ResolutionSets;
  /** The content and tone of every result line of a resolved file, for its staged side. */
  annotations: ReadonlyMap<string, readonly Annotation[]>;
  version: number;
}

/** The operation being recovered, as the recovery plan lists it. */
export interface RecoveryOperation {
  repositoryPath: string;
  state: string;
  commits: readonly { id: string }[];
  conflictedPaths: readonly string[];
}

export interface ConflictHost {
  repositoryPath(): string | null;
  stage(paths: string[]): Promise<unknown>;
  /** After a file was written and staged: show its staged side. */
  showStaged(filePath: string): void;
  refreshWorkingTree(): void;
  /** The repository's error line. */
  reportError(text: string): void;
  /** The staged working-tree paths. */
  stagedPaths(): string[];
  /** The conflicted file the diff shows, or none. */
  openConflicted(): string | null;
  /** After a resolution was taken back: show the file's conflicts again when it is open. */
  showUnstaged(filePath: string): void;
}

const NO_SETS: ResolutionSets = { known: new Set(), resolved: new Set(), reopened: new Set() };
const INITIAL: ConflictViewState = { path: null, state: null, loading: false, error: null, actionError: null, planned: new Map(), sets: NO_SETS, annotations: new Map(), version: 0 };

export class ConflictStore {
  private value: ConflictViewState = INITIAL;
  private readonly listeners = new Set<() => void>();
  private readonly last = new Map<string, ConflictResolutionState>();
  private generation = 0;
  private operation: (RecoveryOperation & { identity: string }) | null = null;

  constructor(
    private readonly backend: ConflictBackend,
    private readonly host: ConflictHost,
  ) {}

  getState = (): ConflictViewState => this.value;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
  private set(patch: Partial<ConflictViewState>): void {
    this.value = { ...this.value, ...patch, version: this.value.version + 1 };
    for (const listener of this.listeners) listener();
  }

  /** Another repository: nothing planned stays. */
  reset(): void {
    this.generation += 1;
    this.last.clear();
    this.operation = null;
    this.set(INITIAL);
  }

  /**
   * Follows the recovery plan: another operation (or none) clears what was planned for the last
   * one; the paths it lists as conflicted become known.
   */
  followOperation(operation: RecoveryOperation | null): void {
    const identity = operation ? operationIdentity(operation.repositoryPath, operation.state, operation.commits) : null;
    if (identity !== (this.operation?.identity ?? null)) {
      this.operation = operation && identity ? { ...operation, identity } : null;
      if (this.value.planned.size > 0 || this.value.sets !== NO_SETS || this.value.annotations.size > 0) this.set({ planned: new Map(), sets: NO_SETS, annotations: new Map() });
    }
    if (!operation || !this.operation) return;
    this.operation = { ...operation, identity: this.operation.identity };
    const unknown = operation.conflictedPaths.filter((path) => !this.value.sets.known.has(path));
    if (unknown.length > 0) this.updateSets({ known: [...unknown] });
  }

  /** The last conflict state read for a file. */
  lastStatus = (filePath: string): ConflictResolutionStatus | undefined => this.last.get(filePath)?.resolutionState;
  lastState = (filePath: string): ConflictResolutionState | null => this.last.get(filePath) ?? null;

  private updateSets(change: { known?: readonly string[]; resolve?: readonly string[]; reopen?: readonly string[]; forget?: readonly string[] }): void {
    const known = new Set(this.value.sets.known);
    const resolved = new Set(this.value.sets.resolved);
    const reopened = new Set(this.value.sets.reopened);
    for (const path of change.known ?? []) known.add(path);
    for (const path of change.resolve ?? []) {
      known.add(path);
      resolved.add(path);
      reopened.delete(path);
    }
    for (const path of change.reopen ?? []) {
      resolved.delete(path);
      reopened.add(path);
    }
    for (const path of change.forget ?? []) {
      known.delete(path);
      resolved.delete(path);
      reopened.delete(path);
    }
    this.set({ sets: { known, resolved, reopened } });
  }

  /** A visible resolved path: planned (or staged after a conflict) and not taken back. */
  isResolved(filePath: string): boolean {
    return visibleResolvedPaths(this.value.sets, this.host.stagedPaths()).includes(filePath);
  }

  /** Shows a conflicted file; a planned or reopened file shows the state it was planned on. */
  async show(filePath: string): Promise<void> {
    const path = this.host.repositoryPath();
    if (path === null) return;
    const generation = ++this.generation;
    const stored = this.last.get(filePath) ?? null;
    if (stored && (this.value.planned.has(filePath) || this.value.sets.reopened.has(filePath))) {
      this.set({ path: filePath, state: stored, loading: false, error: null });
      return;
    }
    this.set({ path: filePath, state: stored, loading: stored === null, error: null, actionError: null });
    try {
      const state = await this.backend.queryConflictResolution({ path, filePath });
      if (generation !== this.generation) return;
      this.last.set(filePath, state);
      this.set({ state, loading: false });
    } catch (failure) {
      if (generation === this.generation) this.set({ loading: false, error: inlineFailureText(failure), state: null });
    }
  }

  plannedFor = (filePath: string): ReadonlyMap<number, PlannedBlock> => this.value.planned.get(filePath) ?? new Map();

  setBlock(filePath: string, block: PlannedBlock): void {
    const current = this.plannedFor(filePath).get(block.conflictIndex);
    if (current && JSON.stringify(current) === JSON.stringify(block)) return;
    const planned = new Map(this.value.planned);
    const blocks = new Map(this.plannedFor(filePath));
    blocks.set(block.conflictIndex, block);
    planned.set(filePath, new Map([...blocks].sort(([left], [right]) => left - right)));
    this.set({ planned });
  }

  /** "Pick all from": every block of the file becomes that side. */
  pickAll(filePath: string, side: "current" | "incoming"): void {
    const state = this.last.get(filePath);
    if (!state) return;
    const planned = new Map(this.value.planned);
    planned.set(filePath, new Map(state.conflicts.map((region) => [region.index, plannedBlock(region.index, sideLines(region, side))])));
    this.set({ planned });
  }

  /**
   * "Accept resolved file": the file's blocks are planned (the default where none was) and it
   * joins the resolved paths; nothing is written until it is staged or the operation continues.
   */
  accept(filePath: string): void {
    const reviewed = this.last.get(filePath) ?? null;
    const blocks = reviewed ? completedBlocks(reviewed, this.plannedFor(filePath)) : [...this.plannedFor(filePath).values()];
    const planned = new Map(this.value.planned);
    planned.set(filePath, new Map(blocks.map((block) => [block.conflictIndex, block])));
    const annotations = new Map(this.value.annotations);
    annotations.set(filePath, resolvedAnnotations(blocks));
    this.set({ planned, annotations, actionError: null });
    this.updateSets({ resolve: [filePath] });
    this.host.showStaged(filePath);
  }

  /** The conflicted paths among those being staged; none when no operation is recovered. */
  conflictedAmong(paths: readonly string[]): string[] {
    if (!this.operation) return [];
    return conflictedAmong(paths, this.value.sets, this.operation.conflictedPaths, this.host.openConflicted());
  }

  /**
   * Staging during recovery: every conflicted path among them is written from its planned
   * blocks (its default blocks where none were planned), then all of `staging` is staged.
   */
  async stageConflicted(conflicted: readonly string[], staging: readonly string[]): Promise<boolean> {
    const path = this.host.repositoryPath();
    if (path === null) return false;
    const planned = new Map(this.value.planned);
    const annotations = new Map(this.value.annotations);
    const files = conflicted.map((filePath) => {
      const reviewed = this.last.get(filePath) ?? null;
      const blocks = reviewed ? completedBlocks(reviewed, this.plannedFor(filePath)) : [...this.plannedFor(filePath).values()];
      annotations.set(filePath, resolvedAnnotations(blocks));
      return { filePath, reviewed, blocks };
    });
    this.set({ annotations, actionError: null });
    this.updateSets({ known: conflicted });
    const outcome = await acceptResolutions({ ...this.backend, stage: (args) => this.host.stage(args.paths) }, path, files, staging);
    for (const [file, state] of outcome.states) this.last.set(file, state);
    if (!outcome.ok) {
      if (outcome.reopened !== null) {
        const reopened = outcome.reopened;
        planned.delete(reopened);
        annotations.delete(reopened);
        this.set({ planned, annotations, state: this.value.path === reopened ? (this.last.get(reopened) ?? this.value.state) : this.value.state });
        this.updateSets({ reopen: [reopened] });
      }
      this.set({ actionError: outcome.message });
      this.host.reportError(outcome.message);
      this.host.refreshWorkingTree();
      return false;
    }
    for (const filePath of conflicted) {
      planned.delete(filePath);
      this.last.delete(filePath);
    }
    const open = this.value.path;
    this.set({ planned, ...(open !== null && conflicted.includes(open) ? { state: null, path: null } : {}) });
    this.updateSets({ forget: conflicted });
    for (const filePath of conflicted) this.host.showStaged(filePath);
    return true;
  }

  /**
   * Unstaging during recovery takes visible resolved paths back without a backend call; the
   * other paths are returned to be unstaged as usual.
   */
  takeBack(paths: readonly string[]): string[] {
    if (!this.operation) return [...paths];
    const resolved = new Set(visibleResolvedPaths(this.value.sets, this.host.stagedPaths()));
    const back = paths.filter((path) => resolved.has(path));
    if (back.length === 0) return [...paths];
    this.updateSets({ reopen: back });
    for (const filePath of back) this.host.showUnstaged(filePath);
    return paths.filter((path) => !resolved.has(path));
  }

  /** Before an operation continues: every resolved path still planned is written, then all are staged. */
  async writeAllPlanned(): Promise<boolean> {
    if (!this.operation) return true;
    const unresolved = new Set(visibleUnresolvedPaths(this.value.sets, this.operation.conflictedPaths));
    const resolved = visibleResolvedPaths(this.value.sets, this.host.stagedPaths()).filter((path) => !unresolved.has(path));
    if (resolved.length === 0) return true;
    return this.stageConflicted(resolved, resolved);
  }

  /**
   * After the file was opened in an editor or the merge tool (and again when the window comes
   * back into focus): the working tree is read again; a file without markers that is ready to
   * stage is staged at once, any other file shows its latest state.
   */
  async afterOutsideEdit(filePath: string): Promise<void> {
    const path = this.host.repositoryPath();
    if (path === null) return;
    this.host.refreshWorkingTree();
    let latest: ConflictResolutionState;
    try {
      latest = await this.backend.queryConflictResolution({ path, filePath });
    } catch (failure) {
      if (this.value.path === filePath) this.set({ error: inlineFailureText(failure), state: null, loading: false });
      return;
    }
    const reviewed = this.last.get(filePath);
    this.last.set(filePath, latest);
    if (latest.resolutionState === "readyToStage" && latest.conflicts.length === 0) {
      await this.stageConflicted([filePath], [filePath]);
      return;
    }
    // Blocks planned on content the editor changed no longer apply.
    const planned = new Map(this.value.planned);
    if (reviewed?.worktree !== latest.worktree && planned.delete(filePath) && this.value.sets.resolved.has(filePath)) this.updateSets({ reopen: [filePath] });
    this.set({ planned, ...(this.value.path === filePath ? { state: latest, loading: false, error: null } : {}) });
  }

  /** A delete/modify choice, applied at once from the latest state, then staged. */
  async choose(filePath: string, choice: "current" | "incoming"): Promise<void> {
    const path = this.host.repositoryPath();
    if (path === null) return;
    try {
      const latest = await this.backend.queryConflictResolution({ path, filePath });
      await this.backend.applyConflictResolution({ path, filePath, conflictIndex: 0, choice, customContent: null, expectedWorktree: latest.worktree });
      await this.host.stage([filePath]);
      this.last.delete(filePath);
      this.set({ state: null, path: null, actionError: null });
      this.host.showStaged(filePath);
    } catch (failure) {
      this.set({ actionError: inlineFailureText(failure) });
      this.host.refreshWorkingTree();
    }
  }
}
