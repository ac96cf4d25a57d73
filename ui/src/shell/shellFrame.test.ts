import { createElement } from "react";
import { renderToString } from "react-dom/server";
import { describe, expect, it } from "vitest";
import type { RecentRepository } from "../repository/types";
import { shownRecentRepositories } from "./AddRepositoryDialog";
import { useAppAppearanceContext } from "./AppAppearanceProvider";
import { useAppSettingsContext } from "./AppSettingsProvider";
import { useAppTransientUiContext } from "./AppTransientUiProvider";

describe("asking for a holder outside its chain", () => {
  it.each([
    [useAppAppearanceContext, "useAppAppearanceContext must be used inside AppAppearanceProvider"],
    [useAppSettingsContext, "useAppSettingsContext must be used inside AppSettingsProvider"],
    [useAppTransientUiContext, "useAppTransientUiContext must be used inside AppTransientUiProvider"],
  ] as const)("fails at once naming both (%#)", (hook, message) => {
    const Probe = () => {
      hook();
      return null;
    };
    expect(() => renderToString(createElement(Probe))).toThrow(message);
  });
});

describe("the Open dialog's recent list", () => {
  const recent = (name: string, available: boolean): RecentRepository => ({
    name,
    path: `/src/${name}`,
    available,
    repository: null,
  });
  it.each([
    ["none", [], []],
    ["only those that still exist", [recent("a", true), recent("gone", false), recent("b", true)], ["a", "b"]],
    [
      "the first five of them",
      ["a", "b", "c", "d", "e", "f"].map((name) => recent(name, true)),
      ["a", "b", "c", "d", "e"],
    ],
    [
      "five existing ones even behind missing ones",
      [recent("x", false), ...["a", "b", "c", "d", "e", "f"].map((name) => recent(name, true))],
      ["a", "b", "c", "d", "e"],
    ],
  ] as const)("%s", (_name, list, names) => {
    expect(shownRecentRepositories(list).map((entry) => entry.name)).toEqual(names);
  });
});
