// Tab and Shift+Tab cycling inside a dialog.
const CANDIDATES = "button:not([disabled]), input:not([disabled]), textarea:not([disabled]), [data-card-heading], [tabindex='0']";

export function focusCandidates(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(CANDIDATES)].filter(
    (element) => element.closest("fieldset:disabled") === null && element.getClientRects().length > 0,
  );
}

// Where Tab (or Shift+Tab) goes from `active`: around the ends, or none when nothing qualifies
// or the browser's own order stays inside.
export function trappedTarget(candidates: HTMLElement[], active: Element | null, root: HTMLElement, backwards: boolean): HTMLElement | null {
  if (candidates.length === 0) return null;
  const first = candidates[0];
  const last = candidates[candidates.length - 1];
  if (backwards && (active === first || active === root || !root.contains(active))) return last;
  if (!backwards && (active === last || active === root || !root.contains(active))) return first;
  return null;
}
