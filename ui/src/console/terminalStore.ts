// The console's terminal tabs as one store for the whole window: the rules of ./terminalTabs
// applied to the active repository, saved after every change and rebuilt by label at start.
import { useSyncExternalStore } from "react";
import { PREFERENCE_KEYS, storageGetJson, storageSetJson } from "../preferences/preferences";
import * as tabs from "./terminalTabs";
import type { Pane, TabRef, TerminalsState } from "./terminalTabs";

export interface TerminalStoreOptions {
  newId?: () => number;
  openConsole?: () => void;
  load?: () => { sessions: unknown; order: unknown };
  save?: (form: ReturnType<typeof tabs.storedForm>) => void;
}

const K = PREFERENCE_KEYS;

export class TerminalStore {
  private state: TerminalsState;
  private activePath = "";
  private following = false;
  private readonly listeners = new Set<() => void>();
  private readonly newId: () => number;
  private readonly openConsole: () => void;
  private readonly save: (form: ReturnType<typeof tabs.storedForm>) => void;

  constructor(options: TerminalStoreOptions = {}) {
    this.newId = options.newId ?? (() => tabs.nextTabId());
    this.openConsole = options.openConsole ?? (() => undefined);
    this.save =
      options.save ??
      ((form) => {
        storageSetJson(K.repositoryTerminalSessions, form.sessions);
        storageSetJson(K.repositoryTerminalTabOrder, form.order);
      });
    const load = options.load ?? (() => ({ sessions: storageGetJson(K.repositoryTerminalSessions), order: storageGetJson(K.repositoryTerminalTabOrder) }));
    const stored = load();
    this.state = tabs.restoreTerminals(stored.sessions, stored.order, this.newId);
  }

  getState = (): TerminalsState => this.state;
  getActivePath = (): string => this.activePath;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private apply(next: TerminalsState): void {
    if (next === this.state) return;
    this.state = next;
    this.save(tabs.storedForm(next));
    for (const listener of this.listeners) listener();
  }

  setActiveRepository(path: string): void {
    if (this.following && path === this.activePath) return;
    const previous = this.following ? this.activePath : null;
    this.following = true;
    this.activePath = path;
    this.apply(tabs.switchRepository(this.state, previous, path));
  }

  bottomTab(): tabs.BottomTab {
    return this.state.bottomTab[this.activePath] ?? "logs";
  }

  showLogs(): void {
    this.apply({ ...this.state, rotationCursor: null, bottomTab: { ...this.state.bottomTab, [this.activePath]: "logs" } });
  }

  add(pane: Pane = "left"): void {
    this.apply(tabs.addTab(this.state, this.activePath, pane, this.newId()));
    this.openConsole();
  }

  activate(ref: TabRef): void {
    this.apply(tabs.activateTab(this.state, this.activePath, ref));
  }

  close(ref: TabRef): void {
    this.apply(tabs.closeTab(this.state, this.activePath, ref));
  }

  splitRight(ref: TabRef): void {
    this.apply(tabs.splitRight(this.state, this.activePath, ref, this.newId()));
  }

  moveToPane(ref: TabRef, pane: Pane): void {
    this.apply(tabs.moveToPane(this.state, this.activePath, ref, pane));
  }

  dropOnTab(source: TabRef, target: TabRef, place: "before" | "after"): void {
    this.apply(tabs.dropOnTab(this.state, this.activePath, source, target, place));
  }

  dropOnPane(source: TabRef, pane: Pane): void {
    this.apply(tabs.dropOnPane(this.state, this.activePath, source, pane));
  }

  togglePin(ref: TabRef): void {
    this.apply(tabs.togglePin(this.state, this.activePath, ref));
  }

  rotate(direction: -1 | 1): void {
    const target = tabs.rotate(this.state, this.activePath, direction);
    if (target) this.activate(target);
    else this.showLogs();
  }

  // The open-terminal request: the repository's last tab, or a first shell tab.
  openTerminal(): void {
    const sessions = this.state.repositories[this.activePath]?.sessions ?? [];
    const last = sessions[sessions.length - 1];
    if (last) this.activate({ path: this.activePath, id: last.id });
    else this.apply(tabs.addTab(this.state, this.activePath, "left", this.newId()));
    this.openConsole();
  }

  /** The tab that keyboard requests act on: the focused one, else the rotation cursor. */
  targetOf(focused: TabRef | null): TabRef | null {
    return focused ?? this.state.rotationCursor;
  }
}

export function useTerminals(store: TerminalStore): TerminalsState {
  return useSyncExternalStore(store.subscribe, store.getState);
}
