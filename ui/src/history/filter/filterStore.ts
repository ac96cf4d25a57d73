// The window's filter controls state: applied terms, recent filters and presets per repository,
// written to the stored preferences whenever they change.
import {
  readAppliedFilters,
  readFilterPresets,
  readRecentFilters,
  writeAppliedFilters,
  writeFilterPresets,
  writeRecentFilters,
  type FilterScope,
} from "../../preferences/preferences";
import {
  addFilterInput,
  automaticPreset,
  editFilterTerm,
  newPresetId,
  parsePresetDefinition,
  presetDefinition,
  removeTerm,
  renamePreset,
  savePreset,
  termsWithoutPreset,
  type FilterChange,
  type FilterPreset,
} from "./filterModel";
import { appliedFilterText, HISTORY_FILTER_LANGUAGE, type FilterLanguage } from "./filterTerms";

const NO_TERMS: readonly string[] = Object.freeze([]);

export interface FilterState {
  applied: Readonly<Record<string, string[]>>;
  recent: readonly string[];
  presets: Readonly<Record<string, FilterPreset[]>>;
  /** Presets the user turned off per repository; they are not re-activated automatically. */
  dismissed: Readonly<Record<string, string>>;
  /** Presets applied explicitly per repository. */
  chosen: Readonly<Record<string, string>>;
}

export interface FilterStoreOptions {
  scope?: FilterScope;
  now?: () => number;
  random?: () => number;
  language?: FilterLanguage;
}

export type FilterStore = ReturnType<typeof createFilterStore>;

export function createFilterStore(options: FilterStoreOptions = {}) {
  const scope = options.scope ?? "history";
  const now = options.now ?? (() => Date.now());
  const random = options.random ?? Math.random;
  const language = options.language ?? HISTORY_FILTER_LANGUAGE;
  let state: FilterState = {
    applied: readAppliedFilters(scope),
    recent: readRecentFilters(scope),
    presets: readFilterPresets(scope),
    dismissed: {},
    chosen: {},
  };
  const listeners = new Set<() => void>();

  function set(patch: Partial<FilterState>): void {
    state = { ...state, ...patch };
    for (const listener of listeners) listener();
  }

  function setTerms(path: string, terms: readonly string[]): void {
    const applied = { ...state.applied };
    if (terms.length > 0) applied[path] = [...terms];
    else delete applied[path];
    set({ applied });
    writeAppliedFilters(applied, scope);
  }

  function setRecent(recent: readonly string[]): void {
    set({ recent });
    writeRecentFilters(recent, scope);
  }

  function setPresets(path: string, list: readonly FilterPreset[]): void {
    const presets = { ...state.presets };
    if (list.length > 0) presets[path] = [...list];
    else delete presets[path];
    set({ presets });
    writeFilterPresets(presets, scope);
  }

  function withKey(map: Readonly<Record<string, string>>, path: string, value: string | null): Record<string, string> {
    const next = { ...map };
    if (value === null) delete next[path];
    else next[path] = value;
    return next;
  }

  function commit(path: string, change: FilterChange): string | null {
    if (!change.ok) return change.message;
    setTerms(path, change.terms);
    setRecent(change.recent);
    return null;
  }

  // One empty list for every path without terms, so views that filter by the terms keep their
  // memoised results across renders.
  const termsOf = (path: string): readonly string[] => state.applied[path] ?? NO_TERMS;
  const presetsOf = (path: string): FilterPreset[] => state.presets[path] ?? [];

  function activePreset(path: string): FilterPreset | null {
    const chosen = state.chosen[path];
    const explicit = chosen ? presetsOf(path).find((preset) => preset.id === chosen) : undefined;
    return explicit ?? automaticPreset(presetsOf(path), termsOf(path), state.dismissed[path] ?? null);
  }

  return {
    getState: () => state,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    termsOf,
    presetsOf,
    activePreset,
    appliedText: (path: string) => appliedFilterText(termsOf(path)),

    /** Adds a typed input; gives the refusal message, or null when applied. */
    addInput: (path: string, input: string, replace = false) => commit(path, addFilterInput(termsOf(path), state.recent, input, replace, language)),
    /** Adds a term from another view (no recent entry). */
    addContextTerm(path: string, term: string, replace = false): string | null {
      const change = addFilterInput(termsOf(path), state.recent, term, replace, language);
      if (!change.ok) return change.message;
      setTerms(path, change.terms);
      return null;
    },
    editTerm: (path: string, oldTerm: string, text: string) => commit(path, editFilterTerm(termsOf(path), state.recent, oldTerm, text, language)),
    removeTerm: (path: string, term: string) => setTerms(path, removeTerm(termsOf(path), term)),
    clearTerms: (path: string) => setTerms(path, []),
    applyRecent: (path: string, entry: string) => commit(path, addFilterInput(termsOf(path), state.recent, entry, false, language)),
    removeRecent: (entry: string) => setRecent(state.recent.filter((item) => item !== entry)),

    applyPreset(path: string, id: string): void {
      const preset = presetsOf(path).find((item) => item.id === id);
      if (!preset) return;
      setTerms(path, preset.filters);
      set({ chosen: withKey(state.chosen, path, id), dismissed: withKey(state.dismissed, path, null) });
    },
    saveApplied(path: string, alias: string, asNew: boolean): string | null {
      const active = activePreset(path);
      const result = savePreset(presetsOf(path), active?.id ?? null, alias, termsOf(path), asNew, () => newPresetId(now(), random));
      if (!result.ok) return result.message;
      setPresets(path, result.presets);
      set({ chosen: withKey(state.chosen, path, result.saved.id), dismissed: withKey(state.dismissed, path, null) });
      return null;
    },
    renameActive(path: string, alias: string): boolean {
      const active = activePreset(path);
      const renamed = active ? renamePreset(presetsOf(path), active.id, alias) : null;
      if (!renamed) return false;
      setPresets(path, renamed);
      return true;
    },
    turnOffActive(path: string): void {
      const active = activePreset(path);
      if (!active) return;
      setTerms(path, termsWithoutPreset(termsOf(path), active));
      set({ chosen: withKey(state.chosen, path, null), dismissed: withKey(state.dismissed, path, active.id) });
    },
    deletePreset(path: string, id: string): void {
      setPresets(
        path,
        presetsOf(path).filter((preset) => preset.id !== id),
      );
      if (state.chosen[path] === id) set({ chosen: withKey(state.chosen, path, null) });
    },
    definitionOf(path: string, id: string): string | null {
      const preset = presetsOf(path).find((item) => item.id === id);
      return preset ? presetDefinition(preset) : null;
    },
    importDefinition(path: string, text: string): string | null {
      const parsed = parsePresetDefinition(text, language.validate);
      if (!parsed.ok) return parsed.message;
      const preset = { id: newPresetId(now(), random), alias: parsed.alias, filters: parsed.filters };
      setPresets(path, [...presetsOf(path), preset]);
      setTerms(path, preset.filters);
      set({ chosen: withKey(state.chosen, path, preset.id), dismissed: withKey(state.dismissed, path, null) });
      return null;
    },
    /** Another window changed the stored presets, or this one regained focus. */
    rereadPresets: () => set({ presets: readFilterPresets(scope) }),
  };
}
