// Geometry and palettes of the commit graph.
export const HISTORY_PAGE_SIZE = 200;
export const COMMIT_ROW_HEIGHT = 30;
export const COMMIT_OVERSCAN = 8;
export const GRAPH_PADDING = 16;
export const LANE_SPACING = 20;
export const VISUAL_LANE_OFFSET_MARGIN_ROWS = 40;
export const VISUAL_LANE_PROJECTION_THROTTLE_MS = 500;
/** The list asks for another page when fewer pixels than this remain below the viewport. */
export const NEAR_END_PX = 240;
/** Hover cards open only this close to a node centre. */
export const NODE_HOVER_RADIUS = 11;

export const DRAFT_ROW_ID = "draft:working-tree";
export const STASH_ROW_PREFIX = "stash:";

export const GRAPH_LANE_COLORS = [
  "#41c7d9", "#8b6cf6", "#86ea4b", "#f3a847", "#e85da7", "#5fb7ff", "#ffd84d", "#35d9a5",
  "#ff7b63", "#c77dff", "#b6e84b", "#4ec2f1", "#ff5c8a", "#6fe06f", "#d8b4fe",
] as const;

export const BRANCH_REFERENCE_COLORS = [
  "#41c7d9", "#8b6cf6", "#86ea4b", "#f3a847", "#e85da7", "#49c4ff", "#ff7ad9", "#8ee66b", "#d8c86a",
  "#ff8f70", "#6fd6a8", "#d5a3ff", "#4fd6c8", "#f06eb7", "#b7dc5f", "#ffb15c", "#7bc8ff", "#c990ff",
] as const;

export const STASH_ROW_COLOR = "var(--purple)";
export const DRAFT_ROW_FALLBACK_COLOR = "var(--cyan)";

/** Compare endpoints keep one colour (darkened on a light background, see graphTheme). */
export const COMPARE_COLOR = "#f3a847";
export const COMPARE_BAND_END = "rgba(243, 168, 71, 0.16)";
export const COMPARE_BAND_MIDDLE = "rgba(243, 168, 71, 0.08)";
