// How a terminal looks: its colours per theme, its font size per text size and its font list.
import type { UiSize } from "../preferences/preferences";
import type { Theme } from "../shell/appearance";

export interface TerminalColours {
  background: string;
  foreground: string;
  cursor: string;
  selectionBackground: string;
  selectionForeground: string;
  black: string;
  red: string;
  green: string;
  yellow: string;
  blue: string;
  magenta: string;
  cyan: string;
  white: string;
  brightBlack: string;
  brightRed: string;
  brightGreen: string;
  brightYellow: string;
  brightBlue: string;
  brightMagenta: string;
  brightCyan: string;
  brightWhite: string;
}

const DARK: TerminalColours = {
  background: "#080b12",
  foreground: "#d6dbe5",
  cursor: "#41c7d9",
  selectionBackground: "#287f8d",
  selectionForeground: "#ffffff",
  black: "#2e3436",
  red: "#cc0000",
  green: "#4e9a06",
  yellow: "#c4a000",
  blue: "#3465a4",
  magenta: "#75507b",
  cyan: "#06989a",
  white: "#d3d7cf",
  brightBlack: "#555753",
  brightRed: "#ef2929",
  brightGreen: "#8ae234",
  brightYellow: "#fce94f",
  brightBlue: "#729fcf",
  brightMagenta: "#ad7fa8",
  brightCyan: "#34e2e2",
  brightWhite: "#eeeeec",
};

const LIGHT: TerminalColours = {
  ...DARK,
  background: "#f8fafc",
  foreground: "#172033",
  cursor: "#087a91",
  selectionBackground: "#b9dce5",
  selectionForeground: "#172033",
  black: "#263241",
  white: "#526174",
  brightBlack: "#64748b",
  brightWhite: "#172033",
};

export const terminalColours = (theme: Theme): TerminalColours => (theme === "light" ? LIGHT : DARK);

const FONT_SIZES: Record<UiSize, number> = { s: 13, m: 14, l: 15, xl: 16 };
export const terminalFontSize = (size: string): number => FONT_SIZES[size as UiSize] ?? 13;

export const TERMINAL_FACE = "Vellumark Terminal";
export const FALLBACK_FONTS = '"SFMono-Regular", Menlo, Consolas, monospace';
export const TERMINAL_FONTS = `"${TERMINAL_FACE}", "FiraCode Nerd Font Mono", "MesloLGS NF", "JetBrainsMono Nerd Font Mono", monospace`;

export function documentTheme(root: { getAttribute(name: string): string | null }): Theme {
  return root.getAttribute("data-theme") === "light" ? "light" : "dark";
}
