// Every shortcut the shortcuts popover lists, by section, with its chords as written for macOS.
// Elsewhere the Command key is the desktop's own (Super on Linux) and the handler takes Ctrl in
// its place, so the popover shows "Ctrl" for "⌘" there.

export type ShortcutSection = "Global" | "Graph" | "Review" | "Agent";

export interface ShortcutRow {
  section: ShortcutSection;
  chords: readonly string[];
  label: string;
  /** A row listed only while a commit recomposition runs (true) or only while none does (false). */
  whileRecomposing?: boolean;
}

const row = (section: ShortcutSection, chords: string, label: string, whileRecomposing?: boolean): ShortcutRow => ({
  section,
  chords: chords.split(" / "),
  label,
  whileRecomposing,
});

export const SHORTCUT_ROWS: readonly ShortcutRow[] = [
  row("Global", "⌘⇧[ / ⌘⇧]", "Move between repository tabs"),
  row("Global", "⌘[ / ⌘]", "Move between focused agent tabs or Logs and terminals"),
  row("Global", "⌘Z / ⌘⇧Z", "Undo or redo local action"),
  row("Global", "⌘⇧+ / ⌘⇧-", "Increase or decrease text size"),
  row("Global", "⌘⇧A", "Toggle and focus agent panel"),
  row("Global", "⌘⇧D", "Toggle left sidebar"),
  row("Global", "⌘⇧T", "Open and focus a terminal"),
  row("Global", "⌘⇧`", "Expand or collapse Logs and terminals"),
  row("Global", "⌘T", "Add a terminal tab to the selected pane"),
  row("Global", "⌘W", "Close the focused agent, terminal, or repository tab"),
  row("Global", "⌘⇧G", "Open and focus Git log"),
  row("Global", "⌘⇧S", "Pull from remote"),
  row("Global", "⌘⇧P", "Push current branch"),
  row("Global", "Esc / q", "Cancel, close, or go back"),
  // One key, one meaning at a time: Ctrl+R undoes a recomposition step while one runs, else refreshes.
  row("Graph", "⌘R / Ctrl R", "Refresh local branches, tags, and references", false),
  row("Graph", "j / k", "Move through commits"),
  row("Graph", "Enter", "Open first file diff"),
  row("Graph", "⌘F", "Search commits"),
  row("Graph", "⌘⇧F", "Focus filters"),
  row("Graph", "⌘R", "Undo the latest interactive rebase action", true),
  row("Review", "⌘H", "Toggle hunk and full view"),
  row("Review", '⌘"', "Toggle split and unified view"),
  row("Review", "⌘M / ⌘⇧M", "Cycle Markdown code, rendered, and result views forward or backward"),
  row("Review", "↑ / ↓ / k / j", "Move through files"),
  row("Review", "← / → / h / l", "Move between file list and diff"),
  row("Review", "a / r", "Stage or unstage focused working file"),
  row("Review", "c", "Focus commit message from working files"),
  row("Review", "⌘Enter / Ctrl Enter", "Commit from message field"),
  row("Review", "⌘⇧Enter / Ctrl ⇧Enter", "Amend from message field"),
  row("Review", "⌘Ctrl Enter / Ctrl Alt Enter", "Stash from message field"),
  row("Review", ":40 / i", "Jump to a diff line and edit it"),
  row("Review", "Space / ⇧Space", "Page through the file diff"),
  row("Review", "⌘B", "Toggle blame preview"),
  row("Agent", "⌘Click / Ctrl Click", "Open an agent file link in external editor"),
  row("Agent", "⌘F", "Search the active agent conversation"),
  row("Agent", "Esc", "Stop the active agent turn from the composer"),
  row("Agent", "⌘⇧Enter / Ctrl ⇧Enter", "Interrupt and send the next queued message"),
];

const MODIFIERS: readonly [string, string][] = [
  ["⌘", "Ctrl"],
  ["Ctrl ", "Ctrl"],
  ["Alt ", "Alt"],
  ["⇧", "Shift"],
];
const KEY_NAMES: Record<string, string> = { "+": "Plus", "-": "Minus" };

/**
 * A chord as shown on this platform. Off macOS "⌘" reads "Ctrl" and the modifiers are spelled
 * out and joined with "+" ("Ctrl+Shift+P"); a chord that needs both the Command key and Ctrl
 * has no Ctrl-only form there and is left out (null).
 */
export function chordOnPlatform(chord: string, macOS: boolean): string | null {
  if (macOS) return chord;
  if (/⌘.*Ctrl|Ctrl.*⌘/.test(chord)) return null;
  const parts: string[] = [];
  let rest = chord;
  for (let found = true; found; ) {
    found = false;
    for (const [mark, name] of MODIFIERS) {
      if (rest.startsWith(mark) && rest.length > mark.length) {
        parts.push(name);
        rest = rest.slice(mark.length);
        found = true;
      }
    }
  }
  if (parts.length === 0) return chord;
  return [...parts, KEY_NAMES[rest] ?? rest].join("+");
}

/** The chords of a row on this platform, without the ones that became the same. */
export function rowChords(row: ShortcutRow, macOS: boolean): string[] {
  const shown: string[] = [];
  for (const chord of row.chords) {
    const text = chordOnPlatform(chord, macOS);
    if (text !== null && !shown.includes(text)) shown.push(text);
  }
  return shown;
}

export interface ShownSection {
  title: ShortcutSection;
  rows: { label: string; chords: string }[];
}

/**
 * The popover's sections in order; "Agent" only while an agent is available. A key listed twice
 * for two situations shows only the meaning it has now.
 */
export function shownSections(macOS: boolean, agentAvailable: boolean, recomposing = false): ShownSection[] {
  const titles: ShortcutSection[] = agentAvailable ? ["Global", "Graph", "Review", "Agent"] : ["Global", "Graph", "Review"];
  const applies = (entry: ShortcutRow) => entry.whileRecomposing === undefined || entry.whileRecomposing === recomposing;
  return titles.map((title) => ({
    title,
    rows: SHORTCUT_ROWS.filter((entry) => entry.section === title && applies(entry)).map((entry) => ({ label: entry.label, chords: rowChords(entry, macOS).join(" / ") })),
  }));
}
