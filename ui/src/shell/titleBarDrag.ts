// A primary press on a free part of the title bar moves the window; its second click toggles
// maximise. Presses on interactive elements (tabs and the window controls included) are theirs.
export const WINDOW_INTERACTIVE =
  "button, input, textarea, select, a, [role='button'], [data-window-interactive]";

export type TitleBarPress = "drag" | "toggle-maximize" | null;

export function titleBarPress(
  press: { button: number; detail: number; target: { closest(selector: string): unknown } | null },
  inShell: boolean,
): TitleBarPress {
  if (!inShell || press.button !== 0 || !press.target) return null;
  if (press.target.closest(WINDOW_INTERACTIVE)) return null;
  return press.detail === 2 ? "toggle-maximize" : "drag";
}
