// The sidebar splitter: a requested width below 112 px collapses the sidebar (the stored width
// stays); otherwise the width follows the pointer, clamped, and the sidebar is expanded.
import { clampPanelWidth, type PanelLayout } from "../preferences/preferences";

export const SIDEBAR_COLLAPSE_BELOW = 112;

export function sidebarLayoutForDrag(start: PanelLayout, startWidth: number, movement: number): PanelLayout {
  const requested = startWidth + movement;
  if (requested < SIDEBAR_COLLAPSE_BELOW) return { ...start, sidebarCollapsed: true };
  return { ...start, sidebarWidth: clampPanelWidth("sidebar", requested), sidebarCollapsed: false };
}
