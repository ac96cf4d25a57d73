import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "../../preferences/memoryStorage";
import { readAppliedFilters, readFilterPresets, readRecentFilters } from "../../preferences/preferences";
import { acceptSuggestion, filterSuggestions, type SuggestionReference } from "./filterSuggestions";
import { addFilterInput, editFilterTerm, INVALID_PRESET_DEFINITION, newPresetId, parsePresetDefinition, rememberRecent } from "./filterModel";
import { createFilterStore } from "./filterStore";
import { validateFilterTerm } from "./filterTerms";

describe("adding and editing terms", () => {
  it("keeps one copy of each term and one recent entry when the same input is applied twice", () => {
    const first = addFilterInput([], [], "main -tag:v1");
    expect(first).toEqual({ ok: true, terms: ["main", "-tag:v1"], recent: ["main -tag:v1"] });
    if (!first.ok) return;
    expect(addFilterInput(first.terms, first.recent, " main -tag:v1 ")).toEqual(first);
  });

  it("replaces all terms when asked", () => {
    expect(addFilterInput(["a", "b"], [], "sha:abcd", true)).toEqual({ ok: true, terms: ["sha:abcd"], recent: ["sha:abcd"] });
  });

  it("keeps the six newest recent filters without repeats", () => {
    let recent: string[] = [];
    for (const input of ["a", "b", "c", "d", "e", "f", "g", "c"]) recent = rememberRecent(recent, input);
    expect(recent).toEqual(["c", "g", "f", "e", "d", "b"]);
  });

  it.each([
    ["in place", ["a", "b", "c"], "b", "x", ["a", "x", "c"]],
    ["onto a term that exists elsewhere", ["a", "b", "c"], "b", "c", ["a", "c"]],
    ["unchanged", ["a", "b"], "a", " a ", ["a", "b"]],
  ])("edits a chip %s", (_name, terms, old, text, expected) => {
    const change = editFilterTerm(terms, [], old, text);
    expect(change.ok && change.terms).toEqual(expected);
  });

  it("refuses an edit into two terms and changes nothing", () => {
    expect(editFilterTerm(["a"], ["r"], "a", "msg:fix branch:main")).toEqual({ ok: false, message: "Edit one filter at a time." });
  });
});

describe("suggestions", () => {
  const refs: SuggestionReference[] = [
    { kind: "branch", displayName: "main", upstream: "origin/main" },
    { kind: "branch", displayName: "feature/login", upstream: "fork/feature/login" },
    { kind: "remote", displayName: "origin/main" },
    { kind: "remote", displayName: "origin/release" },
    { kind: "tag", displayName: "v1.0" },
    { kind: "tag", displayName: "v2.0" },
  ];
  it.each([
    ["at:", ["at:local", "at:remote", "at:remotes", "at:origin", "at:fork"]],
    ["-at:or", ["-at:origin"]],
    ["x branch:MA", ["branch:main", "branch:origin/main"]],
    ["~tag:v", ["~tag:v1.0", "~tag:v2.0"]],
    ["remote:rel", ["remote:origin/release"]],
    ["login", ["branch:feature/login"]],
    ["+main", ["+branch:main", "+remote:origin/main"]],
    ["-~MAIN", ["-~branch:main", "-~remote:origin/main"]],
    ["", []],
    ["a ", []],
  ])("%j suggests %j", (input, expected) => {
    expect(filterSuggestions(input, refs)).toEqual(expected);
  });

  it("offers at most six", () => {
    const many = Array.from({ length: 10 }, (_, i) => ({ kind: "tag" as const, displayName: `v${i}` }));
    expect(filterSuggestions("v", many)).toHaveLength(6);
  });

  it("replaces the last token with the chosen suggestion", () => {
    expect(acceptSuggestion("main ta", "tag:v1.0")).toBe("main tag:v1.0");
  });
});

describe("preset definitions", () => {
  const definition = (value: unknown) => JSON.stringify(value);
  it.each([
    ["not JSON", "{"],
    ["wrong format", definition({ format: "other", version: 1, alias: "a", filters: ["main"] })],
    ["wrong version", definition({ format: "vellumark-filter-preset", version: 2, alias: "a", filters: ["main"] })],
    ["blank alias", definition({ format: "vellumark-filter-preset", version: 1, alias: " ", filters: ["main"] })],
    ["no filters", definition({ format: "vellumark-filter-preset", version: 1, alias: "a", filters: [] })],
    ["a blank filter", definition({ format: "vellumark-filter-preset", version: 1, alias: "a", filters: [" "] })],
    ["a refused filter", definition({ format: "vellumark-filter-preset", version: 1, alias: "a", filters: ["sha:abc"] })],
    ["a list", "[]"],
  ])("refuses %s", (_name, text) => {
    expect(parsePresetDefinition(text, validateFilterTerm)).toEqual({ ok: false, message: INVALID_PRESET_DEFINITION });
  });

  it("makes ids from the time and six base-36 characters", () => {
    expect(newPresetId(1700000000000, () => 0.5)).toBe("1700000000000-iiiiii");
  });
});

describe("the filter store", () => {
  let storage: MemoryStorage;
  beforeEach(() => {
    storage = new MemoryStorage();
    vi.stubGlobal("localStorage", storage);
  });
  afterEach(() => vi.unstubAllGlobals());

  const repo = "/work/a";
  const other = "/work/b";

  it("stores applied terms per repository and recent filters", () => {
    const store = createFilterStore();
    expect(store.addInput(repo, "author:Jane Doe -tag:v1")).toBeNull();
    expect(store.addInput(other, "main")).toBeNull();
    expect(store.appliedText(repo)).toBe("author:Jane Doe -tag:v1");
    expect(readAppliedFilters()).toEqual({ [repo]: ["author:Jane Doe", "-tag:v1"], [other]: ["main"] });
    expect(readRecentFilters()).toEqual(["main", "author:Jane Doe -tag:v1"]);
    store.clearTerms(other);
    expect(readAppliedFilters()).toEqual({ [repo]: ["author:Jane Doe", "-tag:v1"] });
    expect(createFilterStore().termsOf(repo)).toEqual(["author:Jane Doe", "-tag:v1"]);
  });

  it("refuses bad input verbatim and keeps what was applied", () => {
    const store = createFilterStore();
    store.addInput(repo, "main");
    expect(store.addInput(repo, "-~branch:main")).toBe("Smart history filters cannot be negated.");
    expect(store.addInput(repo, "sha:abc")).toBe("SHA filters need 4 to 40 hexadecimal characters.");
    expect(store.termsOf(repo)).toEqual(["main"]);
    expect(store.getState().recent).toEqual(["main"]);
  });

  it("keeps presets through saving, export and import into another repository", () => {
    let clock = 1000;
    const store = createFilterStore({ now: () => clock++, random: () => 0 });
    store.addInput(repo, "~branch:main msg:fix");
    expect(store.saveApplied(repo, "  Fixes ", false)).toBeNull();
    const saved = store.presetsOf(repo)[0];
    expect(saved).toEqual({ id: "1000-000000", alias: "Fixes", filters: ["~branch:main", "msg:fix"] });
    expect(store.activePreset(repo)?.id).toBe(saved.id);

    const text = store.definitionOf(repo, saved.id) ?? "";
    expect(JSON.parse(text)).toEqual({ format: "vellumark-filter-preset", version: 1, alias: "Fixes", filters: ["~branch:main", "msg:fix"] });
    expect(text).toContain('\n  "format"');

    expect(store.importDefinition(other, text)).toBeNull();
    expect(store.termsOf(other)).toEqual(["~branch:main", "msg:fix"]);
    expect(readFilterPresets()[other]).toEqual([{ id: "1001-000000", alias: "Fixes", filters: ["~branch:main", "msg:fix"] }]);
    expect(store.importDefinition(other, "nonsense")).toBe(INVALID_PRESET_DEFINITION);
  });

  it("updates the active preset unless saved as new, and tracks changes", () => {
    const store = createFilterStore({ now: () => 5, random: () => 0.99 });
    store.addInput(repo, "main");
    store.saveApplied(repo, "Main", false);
    store.addInput(repo, "tag:v1");
    expect(store.activePreset(repo)?.filters).toEqual(["main"]);
    store.saveApplied(repo, "Main and tags", false);
    expect(store.presetsOf(repo)).toEqual([{ id: "5-zzzzzz", alias: "Main and tags", filters: ["main", "tag:v1"] }]);
    store.saveApplied(repo, "Copy", true);
    expect(store.presetsOf(repo).map((preset) => preset.alias)).toEqual(["Main and tags", "Copy"]);
    expect(store.saveApplied(repo, " ", false)).not.toBeNull();
  });

  it("turning a preset off keeps other terms and does not re-activate it", () => {
    const store = createFilterStore({ now: () => 1, random: () => 0 });
    store.addInput(repo, "main tag:v1");
    store.saveApplied(repo, "Both", false);
    store.addInput(repo, "author:me");
    store.turnOffActive(repo);
    expect(store.termsOf(repo)).toEqual(["author:me"]);
    store.clearTerms(repo);
    store.addInput(repo, "main tag:v1");
    expect(store.activePreset(repo)).toBeNull();
    store.applyPreset(repo, store.presetsOf(repo)[0].id);
    expect(store.activePreset(repo)?.alias).toBe("Both");
    store.deletePreset(repo, store.presetsOf(repo)[0].id);
    expect(store.activePreset(repo)).toBeNull();
    expect(readFilterPresets()).toEqual({});
  });

  it("re-reads presets another window stored", () => {
    const store = createFilterStore();
    storage.setItem("vellumark.filter-presets", JSON.stringify({ [repo]: [{ id: "x", alias: "X", filters: ["main"] }] }));
    store.rereadPresets();
    expect(store.presetsOf(repo)).toEqual([{ id: "x", alias: "X", filters: ["main"] }]);
  });
});
