// Where the filter syntax help opens: below its button when there is room, else above, kept
// inside the window.
export const HELP_MAX_WIDTH = 300;
export const HELP_MARGIN = 12;
export const HELP_ROOM_BELOW = 370;

export interface HelpPlacement {
  left: number;
  width: number;
  /** Distance from the window's top (below the button) or bottom (above it). */
  top: number | null;
  bottom: number | null;
}

export function placeHelp(button: { top: number; bottom: number; left: number }, viewport: { width: number; height: number }): HelpPlacement {
  const width = Math.max(0, Math.min(HELP_MAX_WIDTH, viewport.width - 2 * HELP_MARGIN));
  const left = Math.min(Math.max(button.left, HELP_MARGIN), viewport.width - HELP_MARGIN - width);
  const roomBelow = viewport.height - button.bottom;
  const below = roomBelow >= HELP_ROOM_BELOW || roomBelow > button.top;
  return below
    ? { left, width, top: button.bottom + 4, bottom: null }
    : { left, width, top: null, bottom: viewport.height - button.top + 4 };
}
