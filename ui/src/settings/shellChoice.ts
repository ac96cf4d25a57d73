// The rules of the "Terminal shell" field: its options, the list while typing, the highlight and
// what the field shows when it is not focused.
import type { InstalledShells } from "../ipc/checks";

export const SHELL_FIELD_PLACEHOLDER = "System default";
export const DEFAULT_SHELL_HINT = "Use the default shell for your system";

export type ShellListState = { kind: "loading" } | { kind: "failed" } | { kind: "loaded"; list: InstalledShells };

export interface ShellOption {
  name: string;
  // "" for the system default.
  path: string;
}

export function shellHelpText(state: ShellListState): string {
  if (state.kind === "loading") return "Looking for installed shells...";
  if (state.kind === "failed") return "Could not detect shells. Enter an executable or command, or use the system default.";
  return "Pick a detected shell or enter an executable or command. Leave empty to use the default shell for your system.";
}

// The system default first, named after the default shell when the backend names one, then the
// detected shells.
export function shellOptions(state: ShellListState): ShellOption[] {
  const list = state.kind === "loaded" ? state.list : null;
  const name = list?.defaultShell ? `System default (${list.defaultShell})` : "System default";
  return [{ name, path: "" }, ...(list?.shells ?? []).map((shell) => ({ name: shell.name, path: shell.path }))];
}

// While the user types: the system default and the shells whose name and path hold the text.
export function shellSuggestions(options: readonly ShellOption[], typed: string | null): ShellOption[] {
  if (typed === null || typed.trim() === "") return [...options];
  const needle = typed.trim().toLocaleLowerCase();
  return options.filter((option, index) => index === 0 || `${option.name} ${option.path}`.toLocaleLowerCase().includes(needle));
}

// ArrowDown and ArrowUp through `count` options, wrapping; from no highlight they start at
// either end.
export function movedHighlight(current: number | null, count: number, step: 1 | -1): number | null {
  if (count === 0) return null;
  if (current === null || current >= count) return step === 1 ? 0 : count - 1;
  return (current + step + count) % count;
}

// Shown when not focused: the chosen option's name, else the stored text.
export function shellShownValue(stored: string, options: readonly ShellOption[]): string {
  return options.find((option) => option.path === stored)?.name ?? stored;
}

export function shellOptionHint(option: ShellOption): string {
  return option.path === "" ? DEFAULT_SHELL_HINT : option.path;
}
