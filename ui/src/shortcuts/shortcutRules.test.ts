import { describe, expect, it } from "vitest";
import type { UiSize } from "../preferences/preferences";
import type { KeyPlace } from "./keyTargets";
import { handleShortcutKey, nextTextSize, type ShortcutHost, type ShortcutKeyEvent } from "./shortcutRules";

interface Pressed extends ShortcutKeyEvent {
  prevented: boolean;
  stopped: boolean;
}

type Mods = Partial<Pick<ShortcutKeyEvent, "ctrlKey" | "metaKey" | "shiftKey" | "altKey" | "code">>;

function press(key: string, mods: Mods = {}): Pressed {
  const event: Pressed = {
    key,
    code: mods.code ?? "",
    ctrlKey: mods.ctrlKey ?? false,
    metaKey: mods.metaKey ?? false,
    shiftKey: mods.shiftKey ?? false,
    altKey: mods.altKey ?? false,
    prevented: false,
    stopped: false,
    preventDefault: () => (event.prevented = true),
    stopPropagation: () => (event.stopped = true),
  };
  return event;
}

const ctrl = { ctrlKey: true };
const meta = { metaKey: true };
const ctrlShift = { ctrlKey: true, shiftKey: true };
const metaShift = { metaKey: true, shiftKey: true };

const NOWHERE: KeyPlace = { editable: false, terminal: false, consoleFocused: false, agentFocused: false };
const FIELD: KeyPlace = { ...NOWHERE, editable: true };
// The emulator's input is a text area inside the session inside the console.
const TERMINAL: KeyPlace = { editable: true, terminal: true, consoleFocused: true, agentFocused: false };
const CONSOLE: KeyPlace = { ...NOWHERE, consoleFocused: true };
const AGENT: KeyPlace = { ...NOWHERE, agentFocused: true };
const AGENT_PANEL = "the panel";
const IN_CONVERSATION: KeyPlace = { ...AGENT, agentPanel: AGENT_PANEL };
const IN_COMPOSER: KeyPlace = { ...IN_CONVERSATION, editable: true };

interface HostOptions {
  ctrlStandsForMeta?: boolean;
  handled?: readonly string[];
  size?: UiSize;
  idle?: boolean;
  diffOpen?: boolean;
  diffKeepsEscape?: boolean;
}

function fakeHost(options: HostOptions = {}) {
  const calls: string[] = [];
  const note = (call: string) => () => void calls.push(call);
  const host: ShortcutHost = {
    ctrlStandsForMeta: options.ctrlStandsForMeta ?? true,
    send(name, detail, cancelable = false) {
      calls.push(detail === undefined ? name : `${name} ${JSON.stringify(detail)}`);
      return cancelable && (options.handled ?? []).includes(name);
    },
    closeRepositoryTab: note("close repository tab"),
    rotateRepositoryTabs: (direction) => void calls.push(`rotate repository tabs ${direction}`),
    textSize: () => options.size ?? "s",
    setTextSize: (size) => void calls.push(`text size ${size}`),
    toggleConsole: note("toggle console"),
    repositoryIdle: () => options.idle ?? true,
    undoOrRedo: (step) => void calls.push(step),
    pull: note("pull"),
    push: note("push"),
    focusHistoryFilter: note("focus history filter"),
    openHistorySearch: note("open history search"),
    reviewDiffOpen: () => options.diffOpen ?? false,
    closeReviewDiff: () => {
      calls.push("close review diff");
      return !(options.diffKeepsEscape ?? false);
    },
    settleOnEscape: note("settle on escape"),
  };
  return { host, calls };
}

interface Case {
  name: string;
  event: Pressed;
  place?: KeyPlace;
  host?: HostOptions;
  calls: string[];
  consumed: boolean;
}

const cases: Case[] = [
  // Terminals keep their keys unless Meta, Shift or Alt is held.
  { name: "Ctrl+W in a terminal reaches the terminal", event: press("w", ctrl), place: TERMINAL, calls: [], consumed: false },
  { name: "Ctrl+C in a terminal reaches the terminal", event: press("c", ctrl), place: TERMINAL, calls: [], consumed: false },
  { name: "Ctrl+T in a terminal reaches the terminal", event: press("t", ctrl), place: TERMINAL, calls: [], consumed: false },
  { name: "Ctrl+Z in a terminal reaches the terminal", event: press("z", ctrl), place: TERMINAL, calls: [], consumed: false },
  { name: "Escape in a terminal reaches the terminal", event: press("Escape"), place: TERMINAL, calls: [], consumed: false },
  { name: "Ctrl+Shift+D toggles the sidebar from a terminal", event: press("D", ctrlShift), place: TERMINAL, calls: ["vellumark:toggle-sidebar"], consumed: true },
  {
    name: "Meta+W in a terminal closes its tab",
    event: press("w", meta),
    place: TERMINAL,
    host: { handled: ["vellumark:close-visible-terminal-tab"] },
    calls: ["vellumark:close-visible-terminal-tab"],
    consumed: true,
  },

  // Closing: agent tab, else terminal tab, else the repository tab.
  { name: "Meta+W in the agent column closes the agent tab", event: press("w", meta), place: AGENT, host: { handled: ["vellumark:close-visible-agent-tab"] }, calls: ["vellumark:close-visible-agent-tab"], consumed: true },
  { name: "Meta+W in the agent column with no agent tab closes the repository tab", event: press("w", meta), place: AGENT, calls: ["vellumark:close-visible-agent-tab", "close repository tab"], consumed: true },
  {
    name: "Meta+W in the console with no agent focus closes the terminal tab",
    event: press("w", meta),
    place: CONSOLE,
    host: { handled: ["vellumark:close-visible-terminal-tab"] },
    calls: ["vellumark:close-visible-terminal-tab"],
    consumed: true,
  },
  { name: "Meta+W in the console with no terminal tab closes the repository tab", event: press("w", meta), place: CONSOLE, calls: ["vellumark:close-visible-terminal-tab", "close repository tab"], consumed: true },
  { name: "Meta+W elsewhere closes the repository tab", event: press("w", meta), calls: ["close repository tab"], consumed: true },
  { name: "Ctrl+W outside a terminal stands for Meta+W", event: press("w", ctrl), calls: ["close repository tab"], consumed: true },
  { name: "Ctrl+W where Meta is free (macOS) is not the shortcut", event: press("w", ctrl), host: { ctrlStandsForMeta: false }, calls: [], consumed: false },
  { name: "Meta+Shift+W is not the shortcut", event: press("W", metaShift), calls: [], consumed: false },
  { name: "Meta+Ctrl+W is not the shortcut", event: press("w", { metaKey: true, ctrlKey: true }), calls: [], consumed: false },
  { name: "Ctrl+W with Caps Lock", event: press("W", ctrl), calls: ["close repository tab"], consumed: true },

  // Adding a terminal tab tells whether the console has the focus.
  { name: "Meta+T adds a terminal tab", event: press("t", meta), calls: ['vellumark:add-visible-terminal-tab {"terminalFocused":false}'], consumed: true },
  { name: "Ctrl+T outside a terminal adds a terminal tab", event: press("t", ctrl), calls: ['vellumark:add-visible-terminal-tab {"terminalFocused":false}'], consumed: true },
  { name: "Meta+T in the console adds beside the focused terminal", event: press("t", meta), place: CONSOLE, calls: ['vellumark:add-visible-terminal-tab {"terminalFocused":true}'], consumed: true },
  { name: "Ctrl+T in a text field is still the shortcut", event: press("t", ctrl), place: FIELD, calls: ['vellumark:add-visible-terminal-tab {"terminalFocused":false}'], consumed: true },

  // Text size, kept at the ends and stored only when it changes.
  { name: "Ctrl+Shift+= makes the text larger", event: press("+", { ...ctrlShift, code: "Equal" }), host: { size: "m" }, calls: ["text size l"], consumed: true },
  { name: "Meta+Shift and the Equal key on another layout", event: press("*", { ...metaShift, code: "Equal" }), host: { size: "s" }, calls: ["text size m"], consumed: true },
  { name: "Ctrl+Shift+= at xl stores nothing", event: press("+", ctrlShift), host: { size: "xl" }, calls: [], consumed: true },
  { name: "Ctrl+Shift+- makes the text smaller", event: press("_", { ...ctrlShift, code: "Minus" }), host: { size: "l" }, calls: ["text size m"], consumed: true },
  { name: "Ctrl+Shift+- at s stores nothing", event: press("_", ctrlShift), host: { size: "s" }, calls: [], consumed: true },
  { name: "Ctrl+Shift+= in a text field", event: press("+", ctrlShift), place: FIELD, host: { size: "s" }, calls: ["text size m"], consumed: true },
  { name: "Ctrl+Alt+Shift+= is not the shortcut", event: press("+", { ...ctrlShift, altKey: true }), calls: [], consumed: false },

  // Panel toggles work inside fields too.
  { name: "Ctrl+Shift+T opens a terminal", event: press("T", ctrlShift), place: FIELD, calls: ["vellumark:open-terminal"], consumed: true },
  { name: "Ctrl+Shift+` toggles the console", event: press("~", { ...ctrlShift, code: "Backquote" }), calls: ["toggle console"], consumed: true },
  { name: "Meta+Shift+G opens the Git log", event: press("G", metaShift), calls: ["vellumark:focus-repository-console"], consumed: true },
  { name: "Ctrl+Shift+D toggles the sidebar", event: press("D", ctrlShift), calls: ["vellumark:toggle-sidebar"], consumed: true },
  { name: "Ctrl+Shift+D with Caps Lock", event: press("d", ctrlShift), calls: ["vellumark:toggle-sidebar"], consumed: true },
  { name: "Ctrl+Shift+A toggles the agent column, in a field too", event: press("A", ctrlShift), place: FIELD, calls: ["vellumark:toggle-agent-column"], consumed: true },
  { name: "Meta+Shift+A toggles the agent column", event: press("A", metaShift), calls: ["vellumark:toggle-agent-column"], consumed: true },
  { name: "Meta+A opens the agent column and focuses it", event: press("a", meta), calls: ["vellumark:open-agent-column"], consumed: true },
  { name: "Meta+A in a field stays the field's", event: press("a", meta), place: FIELD, calls: [], consumed: false },
  { name: "Ctrl+A selects as the page does", event: press("a", ctrl), calls: [], consumed: false },
  { name: "Ctrl+Alt+Shift+D is not the shortcut", event: press("D", { ...ctrlShift, altKey: true }), calls: [], consumed: false },

  // Repository tabs, outside fields.
  { name: "Ctrl+Shift+] activates the next repository tab", event: press("}", { ...ctrlShift, code: "BracketRight" }), calls: ["rotate repository tabs 1"], consumed: true },
  { name: "Meta+Shift+[ activates the previous repository tab", event: press("{", { ...metaShift, code: "BracketLeft" }), calls: ["rotate repository tabs -1"], consumed: true },
  { name: "Ctrl+Shift+] in a text field stays with the field", event: press("}", { ...ctrlShift, code: "BracketRight" }), place: FIELD, calls: [], consumed: false },

  // Agent and terminal tabs rotate only where they have the focus and a view answers.
  { name: "Ctrl+] in the console rotates the terminal tabs", event: press("]", ctrl), place: CONSOLE, host: { handled: ["vellumark:rotate-visible-terminal-tab"] }, calls: ['vellumark:rotate-visible-terminal-tab {"direction":1}'], consumed: true },
  { name: "Meta+[ in the agent column rotates the agent tabs", event: press("[", meta), place: AGENT, host: { handled: ["vellumark:rotate-visible-agent-tab"] }, calls: ['vellumark:rotate-visible-agent-tab {"direction":-1}'], consumed: true },
  { name: "Ctrl+] in the agent column with one agent tab goes on", event: press("]", ctrl), place: AGENT, calls: ['vellumark:rotate-visible-agent-tab {"direction":1}'], consumed: false },
  { name: "Ctrl+] elsewhere sends nothing", event: press("]", ctrl), calls: [], consumed: false },

  // Undo and redo, outside fields; consumed even when no step may run.
  { name: "Ctrl+Z undoes", event: press("z", ctrl), calls: ["undo"], consumed: true },
  { name: "Meta+Shift+Z redoes", event: press("Z", metaShift), calls: ["redo"], consumed: true },
  { name: "Ctrl+Z with Caps Lock undoes", event: press("Z", ctrl), calls: ["undo"], consumed: true },
  { name: "Ctrl+Z while a command is pending is consumed and does nothing", event: press("z", ctrl), host: { idle: false }, calls: [], consumed: true },
  { name: "Ctrl+Z in a text field reaches the field", event: press("z", ctrl), place: FIELD, calls: [], consumed: false },
  { name: "Ctrl+Alt+Z is not the shortcut", event: press("z", { ctrlKey: true, altKey: true }), calls: [], consumed: false },

  // Pull and push.
  { name: "Ctrl+Shift+S pulls", event: press("S", ctrlShift), calls: ["pull"], consumed: true },
  { name: "Ctrl+Shift+P pushes", event: press("P", ctrlShift), calls: ["push"], consumed: true },
  { name: "Meta+Shift+P pushes", event: press("P", metaShift), calls: ["push"], consumed: true },
  { name: "Ctrl+Shift+S with no repository is consumed and does nothing", event: press("S", ctrlShift), host: { idle: false }, calls: [], consumed: true },
  { name: "Ctrl+Shift+P in a text field stays with the field", event: press("P", ctrlShift), place: FIELD, calls: [], consumed: false },
  { name: "Ctrl+S without Shift is not pull", event: press("s", ctrl), calls: [], consumed: false },

  // Find.
  { name: "Ctrl+F opens the history search", event: press("f", ctrl), calls: ["open history search"], consumed: true },
  { name: "Ctrl+F with a diff open opens its find bar", event: press("f", ctrl), host: { diffOpen: true }, calls: ["vellumark:focus-diff-find"], consumed: true },
  { name: "Ctrl+Shift+F focuses the history filter", event: press("F", ctrlShift), calls: ["focus history filter"], consumed: true },
  { name: "Ctrl+F in the commit message does nothing special", event: press("f", ctrl), place: FIELD, calls: [], consumed: false },
  { name: "Ctrl+F in an agent conversation opens its find bar", event: press("f", ctrl), place: IN_CONVERSATION, host: { diffOpen: true }, calls: ['vellumark:focus-agent-find {"panel":"the panel"}'], consumed: true },
  { name: "Meta+F in an agent's composer opens the conversation's find bar", event: press("f", meta), place: IN_COMPOSER, calls: ['vellumark:focus-agent-find {"panel":"the panel"}'], consumed: true },
  { name: "Ctrl+F in the agent column outside a conversation opens the history search", event: press("f", ctrl), place: AGENT, calls: ["open history search"], consumed: true },
  { name: "Ctrl+Shift+F in an agent conversation focuses the history filter", event: press("F", ctrlShift), place: IN_CONVERSATION, calls: ["focus history filter"], consumed: true },

  // Escape closes only the diff; otherwise it tidies up and goes on.
  { name: "Escape with the diff open closes only the diff", event: press("Escape"), host: { diffOpen: true }, calls: ["close review diff"], consumed: true },
  { name: "Escape while the diff's line command runs stays with the diff", event: press("Escape"), host: { diffOpen: true, diffKeepsEscape: true }, calls: ["close review diff"], consumed: false },
  { name: "Escape with no diff tidies up and goes on", event: press("Escape"), calls: ["settle on escape"], consumed: false },
  { name: "Escape in a text field stays with the field", event: press("Escape"), place: FIELD, host: { diffOpen: true }, calls: [], consumed: false },

  // Keys no rule takes.
  { name: "a plain letter", event: press("j"), calls: [], consumed: false },
  { name: "Ctrl+R is the history list's", event: press("r", ctrl), calls: [], consumed: false },
];

describe("the window-wide shortcut handler", () => {
  it.each(cases)("$name", ({ event, place = NOWHERE, host: options, calls, consumed }) => {
    const { host, calls: seen } = fakeHost(options);
    expect(handleShortcutKey(event, place, host)).toBe(consumed);
    expect(seen).toEqual(calls);
    expect(event.stopped).toBe(consumed);
    if (consumed) expect(event.prevented).toBe(true);
  });

  it.each([
    { name: "outside a field", place: NOWHERE, prevented: true },
    { name: "in a text field", place: FIELD, prevented: false },
  ])("Backspace $name never leaves the page, and goes on", ({ place, prevented }) => {
    const event = press("Backspace");
    const { host, calls } = fakeHost();
    expect(handleShortcutKey(event, place, host)).toBe(false);
    expect(event.prevented).toBe(prevented);
    expect(event.stopped).toBe(false);
    expect(calls).toEqual([]);
  });
});

describe("text size steps", () => {
  it.each([
    ["s", 1, "m"],
    ["l", 1, "xl"],
    ["xl", 1, "xl"],
    ["m", -1, "s"],
    ["s", -1, "s"],
  ] as const)("%s by %d is %s", (size, direction, next) => {
    expect(nextTextSize(size, direction)).toBe(next);
  });
});
