// The effective theme and text size, written to the document root before the page paints.
import type { Appearance, UiSize } from "../preferences/preferences";

export type Theme = "dark" | "light";

export function effectiveTheme(appearance: Appearance, systemPrefersDark: boolean): Theme {
  if (appearance === "system") return systemPrefersDark ? "dark" : "light";
  return appearance;
}

// What the window shell's own theme follows on Linux: the appearance, none for "system".
export function windowShellTheme(appearance: Appearance): Theme | null {
  return appearance === "system" ? null : appearance;
}

export const UI_SIZE_CLASSES = ["ui-size-s", "ui-size-m", "ui-size-l", "ui-size-xl"] as const;

export interface RootElement {
  setAttribute(name: string, value: string): void;
  style: { colorScheme: string };
  classList: { remove(...names: string[]): void; add(name: string): void };
}

export function applyTheme(root: RootElement, theme: Theme): void {
  root.setAttribute("data-theme", theme);
  root.style.colorScheme = theme;
}

export function applyUiSize(root: RootElement, size: UiSize): void {
  root.classList.remove(...UI_SIZE_CLASSES);
  root.classList.add(`ui-size-${size}`);
}

export const UI_SIZE_CHOICES: { id: UiSize; label: string; title: string }[] = [
  { id: "s", label: "S", title: "Compact text size" },
  { id: "m", label: "M", title: "Medium text size" },
  { id: "l", label: "L", title: "Large text size" },
  { id: "xl", label: "XL", title: "Extra large text size" },
];

// One step through the sizes, stopping at both ends.
export function stepUiSize(size: UiSize, direction: 1 | -1): UiSize {
  const order = UI_SIZE_CHOICES.map((choice) => choice.id);
  const index = Math.min(order.length - 1, Math.max(0, order.indexOf(size) + direction));
  return order[index];
}
