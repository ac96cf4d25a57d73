// The pure rules of the filter controls: applied terms, recent filters and presets.
import { checkFilterInput, checkTermEdit, HISTORY_FILTER_LANGUAGE, type FilterLanguage } from "./filterTerms";

export const RECENT_FILTER_LIMIT = 6;

export interface FilterPreset {
  id: string;
  alias: string;
  filters: string[];
}

export type FilterChange =
  | { ok: true; terms: string[]; recent: string[] }
  | { ok: false; message: string };

/** Newest first, no repeats, at most six. */
export function rememberRecent(recent: readonly string[], input: string): string[] {
  const entry = input.trim();
  if (entry === "") return [...recent];
  return [entry, ...recent.filter((item) => item !== entry)].slice(0, RECENT_FILTER_LIMIT);
}

export function appendTerms(current: readonly string[], added: readonly string[], replace = false): string[] {
  const terms = replace ? [] : [...current];
  for (const term of added) if (term !== "" && !terms.includes(term)) terms.push(term);
  return terms;
}

export function addFilterInput(
  current: readonly string[],
  recent: readonly string[],
  input: string,
  replace = false,
  language: FilterLanguage = HISTORY_FILTER_LANGUAGE,
): FilterChange {
  const check = checkFilterInput(input, language);
  if (!check.ok) return check;
  if (check.terms.length === 0) return { ok: true, terms: [...current], recent: [...recent] };
  return { ok: true, terms: appendTerms(current, check.terms, replace), recent: rememberRecent(recent, input) };
}

export function editFilterTerm(
  current: readonly string[],
  recent: readonly string[],
  oldTerm: string,
  text: string,
  language: FilterLanguage = HISTORY_FILTER_LANGUAGE,
): FilterChange {
  const check = checkTermEdit(text, language);
  if (!check.ok) return check;
  const index = current.indexOf(oldTerm);
  let terms: string[];
  if (index < 0) terms = appendTerms(current, [check.term]);
  else if (check.term !== oldTerm && current.includes(check.term)) terms = current.filter((term) => term !== oldTerm);
  else terms = current.map((term, i) => (i === index ? check.term : term));
  return { ok: true, terms, recent: rememberRecent(recent, check.term) };
}

export const removeTerm = (current: readonly string[], term: string): string[] => current.filter((item) => item !== term);

const sameTerms = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((term, i) => term === b[i]);

/** The preset that matches the applied terms in order, unless the user turned it off. */
export function automaticPreset(presets: readonly FilterPreset[], terms: readonly string[], dismissedId: string | null): FilterPreset | null {
  if (terms.length === 0) return null;
  return presets.find((preset) => preset.id !== dismissedId && sameTerms(preset.filters, terms)) ?? null;
}

export function presetChanged(preset: FilterPreset | null, terms: readonly string[]): boolean {
  return preset !== null && !sameTerms(preset.filters, terms);
}

export function newPresetId(now: number, random: () => number = Math.random): string {
  let tail = "";
  for (let i = 0; i < 6; i += 1) tail += Math.floor(random() * 36).toString(36);
  return `${now}-${tail}`;
}

export type PresetSave = { ok: true; presets: FilterPreset[]; saved: FilterPreset } | { ok: false; message: string };

export function savePreset(
  presets: readonly FilterPreset[],
  activeId: string | null,
  alias: string,
  terms: readonly string[],
  asNew: boolean,
  makeId: () => string,
): PresetSave {
  const name = alias.trim();
  if (name === "") return { ok: false, message: "A preset needs a name." };
  if (terms.length === 0) return { ok: false, message: "Apply a filter first." };
  const active = activeId === null ? undefined : presets.find((preset) => preset.id === activeId);
  if (active && !asNew) {
    const saved = { id: active.id, alias: name, filters: [...terms] };
    return { ok: true, saved, presets: presets.map((preset) => (preset.id === active.id ? saved : preset)) };
  }
  const saved = { id: makeId(), alias: name, filters: [...terms] };
  return { ok: true, saved, presets: [...presets, saved] };
}

export function renamePreset(presets: readonly FilterPreset[], id: string, alias: string): FilterPreset[] | null {
  const name = alias.trim();
  if (name === "") return null;
  return presets.map((preset) => (preset.id === id ? { ...preset, alias: name } : preset));
}

/** Turning a preset off keeps the applied terms that are not the preset's. */
export function termsWithoutPreset(terms: readonly string[], preset: FilterPreset): string[] {
  return terms.filter((term) => !preset.filters.includes(term));
}

export const PRESET_FORMAT = "vellumark-filter-preset";
export const INVALID_PRESET_DEFINITION = "That is not a valid Vellumark filter preset definition.";

export function presetDefinition(preset: FilterPreset): string {
  return JSON.stringify({ format: PRESET_FORMAT, version: 1, alias: preset.alias, filters: preset.filters }, null, 2);
}

export type PresetImport = { ok: true; alias: string; filters: string[] } | { ok: false; message: string };

// Every imported term passes the same checks as typed input.
export function parsePresetDefinition(text: string, validate: (term: string) => string | null): PresetImport {
  const refused = { ok: false, message: INVALID_PRESET_DEFINITION } as const;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return refused;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return refused;
  const record = value as Record<string, unknown>;
  if (record.format !== PRESET_FORMAT || record.version !== 1) return refused;
  if (typeof record.alias !== "string" || record.alias.trim() === "") return refused;
  const filters = record.filters;
  if (!Array.isArray(filters) || filters.length === 0) return refused;
  if (!filters.every((term) => typeof term === "string" && term.trim() !== "" && validate(term) === null)) return refused;
  return { ok: true, alias: record.alias.trim(), filters: filters as string[] };
}
