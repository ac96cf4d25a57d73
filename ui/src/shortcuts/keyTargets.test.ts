import { describe, expect, it } from "vitest";
import { placeOfKey, surfaceOf, type KeyTarget, type PointerSurface } from "./keyTargets";

// A stand-in element that lies inside the parts named by the selectors it answers.
function element(...inside: string[]): KeyTarget {
  return { closest: (selector: string) => (selector.split(",").some((part) => inside.includes(part.trim())) ? {} : null) };
}

const BODY = element();
const INPUT = element("input");
const TERMINAL_INPUT = element("textarea", ".xterm", ".terminal-session", ".repository-console");
const CONSOLE_LOG = element(".repository-console");
const AGENT_BUTTON = element(".agent-column");
const HISTORY_ROW = element();
// The composer of an agent tab: a field inside the tab's panel inside the column.
const PANEL = { closest: (selector: string) => (selector === ".claude-view" ? PANEL : selector.split(",").some((part) => [".agent-column", "textarea"].includes(part.trim())) ? {} : null) };
const REMEMBERED_PANEL = { panel: "pressed last" };

describe("where a key lands", () => {
  it.each([
    { name: "a text input", target: INPUT, focused: INPUT, body: false, remembered: null, place: { editable: true, terminal: false, consoleFocused: false, agentFocused: false } },
    { name: "a terminal", target: TERMINAL_INPUT, focused: TERMINAL_INPUT, body: false, remembered: null, place: { editable: true, terminal: true, consoleFocused: true, agentFocused: false } },
    { name: "the console's log", target: CONSOLE_LOG, focused: CONSOLE_LOG, body: false, remembered: "agent", place: { editable: false, terminal: false, consoleFocused: true, agentFocused: false } },
    { name: "the agent column", target: AGENT_BUTTON, focused: AGENT_BUTTON, body: false, remembered: null, place: { editable: false, terminal: false, consoleFocused: false, agentFocused: true } },
    { name: "a history row with the console pressed last", target: HISTORY_ROW, focused: HISTORY_ROW, body: false, remembered: "terminal", place: { editable: false, terminal: false, consoleFocused: false, agentFocused: false } },
    { name: "the body after a press in the console", target: BODY, focused: BODY, body: true, remembered: "terminal", place: { editable: false, terminal: false, consoleFocused: true, agentFocused: false } },
    { name: "the body after a press in the agent column", target: BODY, focused: BODY, body: true, remembered: "agent", place: { editable: false, terminal: false, consoleFocused: false, agentFocused: true } },
    { name: "the body after a press elsewhere", target: BODY, focused: BODY, body: true, remembered: null, place: { editable: false, terminal: false, consoleFocused: false, agentFocused: false } },
    { name: "the window with the console focused", target: null, focused: CONSOLE_LOG, body: false, remembered: null, place: { editable: false, terminal: false, consoleFocused: true, agentFocused: false } },
    { name: "an agent tab's composer belongs to its panel", target: PANEL, focused: PANEL, body: false, remembered: null, place: { editable: true, terminal: false, consoleFocused: false, agentFocused: true, agentPanel: PANEL } },
    { name: "the body after a press in an agent tab goes by the panel pressed", target: BODY, focused: BODY, body: true, remembered: "agent", panel: REMEMBERED_PANEL, place: { editable: false, terminal: false, consoleFocused: false, agentFocused: true, agentPanel: REMEMBERED_PANEL } },
    { name: "a key in a field elsewhere ignores the panel pressed last", target: INPUT, focused: INPUT, body: false, remembered: "agent", panel: REMEMBERED_PANEL, place: { editable: true, terminal: false, consoleFocused: false, agentFocused: false } },
  ] as { name: string; target: KeyTarget | null; focused: KeyTarget; body: boolean; remembered: PointerSurface; panel?: unknown; place: object }[])(
    "$name",
    ({ target, focused, body, remembered, panel, place }) => {
      expect(placeOfKey(target, focused, body, remembered, panel ?? null)).toEqual({ agentPanel: null, ...place });
    },
  );

  it.each([
    [AGENT_BUTTON, "agent"],
    [TERMINAL_INPUT, "terminal"],
    [CONSOLE_LOG, "terminal"],
    [HISTORY_ROW, null],
    [null, null],
  ] as const)("a pointer press remembers its surface (%#)", (target, surface) => {
    expect(surfaceOf(target)).toBe(surface);
  });
});
