// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { CARD_PRIORITY, FIRST_NOTIFICATION_PRIORITY, NOTIFICATION_PRIORITY, PromptShortcuts } from "./promptShortcuts";

// A card with buttons carrying the key-shortcut attribute of the digits given.
function card(digits: number[], place: HTMLElement = document.body) {
  const root = document.createElement("section");
  const clicks: number[] = [];
  for (const digit of digits) {
    const button = document.createElement("button");
    button.setAttribute("aria-keyshortcuts", `Control+${digit} Meta+${digit}`);
    button.addEventListener("click", () => clicks.push(digit));
    root.append(button);
  }
  place.append(root);
  return { root, clicks, button: (digit: number) => root.querySelectorAll("button")[digits.indexOf(digit)] };
}

function press(key: string, modifiers: Partial<Pick<KeyboardEvent, "ctrlKey" | "metaKey" | "altKey" | "shiftKey">> = { metaKey: true }) {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...modifiers });
  document.body.dispatchEvent(event);
  return event;
}

afterEach(() => {
  document.body.innerHTML = "";
});

describe("request card shortcuts", () => {
  it("gives the key to the first notification over an inline card, and the card gets it once that is gone", () => {
    const shortcuts = new PromptShortcuts(() => document);
    const inline = card([1, 2, 3]);
    const first = card([1, 2]);
    const other = card([1, 2]);
    shortcuts.register({ root: () => inline.root, priority: CARD_PRIORITY });
    const stopOther = shortcuts.register({ root: () => other.root, priority: NOTIFICATION_PRIORITY });
    const stopFirst = shortcuts.register({ root: () => first.root, priority: FIRST_NOTIFICATION_PRIORITY });
    expect(press("2").defaultPrevented).toBe(true);
    expect([first.clicks, other.clicks, inline.clicks]).toEqual([[2], [], []]);
    stopFirst();
    stopOther();
    press("2", { ctrlKey: true });
    expect(inline.clicks).toEqual([2]);
  });

  it("ignores a hidden or detached card", () => {
    const shortcuts = new PromptShortcuts(() => document);
    const hiddenPanel = document.createElement("div");
    hiddenPanel.setAttribute("aria-hidden", "true");
    document.body.append(hiddenPanel);
    const hidden = card([1], hiddenPanel);
    const detached = card([1]);
    detached.root.remove();
    const shown = card([1]);
    shortcuts.register({ root: () => hidden.root, priority: FIRST_NOTIFICATION_PRIORITY });
    shortcuts.register({ root: () => detached.root, priority: FIRST_NOTIFICATION_PRIORITY });
    shortcuts.register({ root: () => shown.root, priority: CARD_PRIORITY });
    press("1");
    expect([hidden.clicks, detached.clicks, shown.clicks]).toEqual([[], [], [1]]);
  });

  it("consumes the key without a click for a disabled button, and focuses the composer without a button", () => {
    const shortcuts = new PromptShortcuts(() => document);
    const approval = card([1, 2]);
    approval.button(2).disabled = true;
    const focusComposer = vi.fn();
    shortcuts.register({ root: () => approval.root, priority: CARD_PRIORITY, focusComposer });
    expect(press("2").defaultPrevented).toBe(true);
    expect(press("7").defaultPrevented).toBe(true);
    expect(approval.clicks).toEqual([]);
    expect(focusComposer).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["Alt", { metaKey: true, altKey: true }],
    ["Shift", { ctrlKey: true, shiftKey: true }],
    ["no modifier", {}],
  ])("leaves a digit with %s alone", (_case, modifiers) => {
    const shortcuts = new PromptShortcuts(() => document);
    const approval = card([1]);
    shortcuts.register({ root: () => approval.root, priority: CARD_PRIORITY });
    expect(press("1", modifiers).defaultPrevented).toBe(false);
    expect(approval.clicks).toEqual([]);
  });

  it("stops listening once the last card is gone", () => {
    const shortcuts = new PromptShortcuts(() => document);
    const approval = card([1]);
    shortcuts.register({ root: () => approval.root, priority: CARD_PRIORITY })();
    expect(press("1").defaultPrevented).toBe(false);
  });
});
