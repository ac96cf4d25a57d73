import { createElement } from "react";
import { renderToString } from "react-dom/server";
import { describe, expect, it } from "vitest";
import type { RecentRepository } from "../repository/types";
import { shownRecentRepositories } from "./AddRepositoryDialog";
import { useAppAppearanceContext } from "./AppAppearanceProvider";
import { useAppSettingsContext } from "./AppSettingsProvider";
import { useAppTransientUiContext } from "./AppTransientUiProvider";
import { keepsNativeContextMenu, suppressWebViewContextMenu } from "./webViewMenus";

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

describe("the web view's own context menu", () => {
  // A stand-in for an element: `closest` answers for the selectors the element matches.
  const inside = (...matches: string[]) => ({
    closest: (selector: string) => (selector.split(",").some((part) => matches.includes(part.trim())) ? {} : null),
  });
  it.each([
    ["a text input", inside("input"), true],
    ["a text area", inside("textarea"), true],
    ["an editable element", inside("[contenteditable='true']"), true],
    ["a commit row", inside(), false],
    ["a link", inside("a"), false],
    ["no element", null, false],
  ])("on %s: native menu %s", (_name, target, keeps) => {
    expect(keepsNativeContextMenu(target)).toBe(keeps);
  });

  it("is prevented on chrome and left alone in text fields", () => {
    const listeners: Array<(event: Event) => void> = [];
    const host = {
      addEventListener: (_type: string, listener: (event: Event) => void) => listeners.push(listener),
      removeEventListener: () => undefined,
    } as unknown as Window;
    suppressWebViewContextMenu(host);
    const fire = (target: unknown) => {
      let prevented = false;
      listeners[0]({ target, preventDefault: () => (prevented = true) } as unknown as Event);
      return prevented;
    };
    expect(fire(inside())).toBe(true);
    expect(fire(inside("input"))).toBe(false);
  });
});
