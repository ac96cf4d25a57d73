// Resizing the window's side panels by pointer and keyboard. Every move is computed from the
// layout and pointer position at the start of the drag, so a drag can collapse the sidebar and
// open it again without losing its place.
import { clampPanelWidth, DEFAULT_PANEL_LAYOUT, PANEL_LIMITS, type PanelLayout, type PanelName } from "../preferences/preferences";

// A requested sidebar width below this collapses the sidebar (its stored width is kept).
export const SIDEBAR_COLLAPSE_BELOW = 112;
export const SPLITTER_KEY_STEP = 12;

export type ReviewSide = "left" | "right";

// The horizontal movement, signed as the panel grows: the agent column grows when dragged
// left, the review pane when dragged away from the graph.
function growth(panel: PanelName, movement: number, reviewSide: ReviewSide): number {
  if (panel === "agent") return -movement;
  if (panel === "review") return reviewSide === "left" ? movement : -movement;
  return movement;
}

export function resizePanel(
  start: PanelLayout,
  panel: PanelName,
  movement: number,
  reviewSide: ReviewSide = "right",
): PanelLayout {
  const delta = growth(panel, movement, reviewSide);
  if (panel === "sidebar") {
    const requested = start.sidebarWidth + delta;
    if (requested < SIDEBAR_COLLAPSE_BELOW) return { ...start, sidebarCollapsed: true };
    return { ...start, sidebarCollapsed: false, sidebarWidth: clampPanelWidth("sidebar", requested) };
  }
  if (panel === "agent") return { ...start, agentWidth: clampPanelWidth("agent", start.agentWidth + delta) };
  const requested = start.reviewWidth + delta;
  const excess = requested - PANEL_LIMITS.review.maximum;
  return {
    ...start,
    reviewWidth: clampPanelWidth("review", requested),
    agentWidth: excess > 0 ? clampPanelWidth("agent", start.agentWidth + excess) : start.agentWidth,
  };
}

// ArrowRight adds a step, ArrowLeft removes one, with the signs of a drag; other keys: none.
export function resizePanelByKey(
  layout: PanelLayout,
  panel: PanelName,
  key: string,
  reviewSide: ReviewSide = "right",
): PanelLayout | null {
  if (key !== "ArrowRight" && key !== "ArrowLeft") return null;
  return resizePanel(layout, panel, key === "ArrowRight" ? SPLITTER_KEY_STEP : -SPLITTER_KEY_STEP, reviewSide);
}

export function resetPanel(layout: PanelLayout, panel: PanelName): PanelLayout {
  if (panel === "sidebar") return { ...layout, sidebarWidth: DEFAULT_PANEL_LAYOUT.sidebarWidth };
  if (panel === "review") return { ...layout, reviewWidth: DEFAULT_PANEL_LAYOUT.reviewWidth };
  return { ...layout, agentWidth: DEFAULT_PANEL_LAYOUT.agentWidth };
}

// The review description (the commit message area): not stored.
export const REVIEW_DESCRIPTION_DEFAULT = 275;
export const REVIEW_DESCRIPTION_MINIMUM = 72;
// 160 px stay for the file area and 99 px are fixed window chrome (46 + 48 + 5).
const REVIEW_DESCRIPTION_RESERVE = 259;

export function reviewDescriptionMaximum(viewportHeight: number): number {
  return Math.max(REVIEW_DESCRIPTION_MINIMUM, viewportHeight - REVIEW_DESCRIPTION_RESERVE);
}

export function clampReviewDescription(height: number, viewportHeight: number): number {
  return Math.round(Math.min(reviewDescriptionMaximum(viewportHeight), Math.max(REVIEW_DESCRIPTION_MINIMUM, height)));
}
