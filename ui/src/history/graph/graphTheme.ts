// Theme-dependent colours of the graph, read from the page's custom properties.
import { laneColor } from "./graphColors";

export interface GraphTheme {
  stash: string;
  initial: string;
  initialMode: "fixed" | "contrast";
  nodeOutline: string;
  dottedNodeFill: string;
}

export const DARK_GRAPH_THEME: GraphTheme = {
  stash: "#985cff",
  initial: "#070912",
  initialMode: "fixed",
  nodeOutline: "#070912",
  dottedNodeFill: "#101218",
};

export const LIGHT_GRAPH_THEME: GraphTheme = {
  stash: "#6d3cc7",
  initial: "#172033",
  initialMode: "contrast",
  nodeOutline: "transparent",
  dottedNodeFill: "#ffffff",
};

/** Custom properties that override the theme's graph colours; unreadable ones keep the dark value. */
export function readGraphTheme(read: (property: string) => string, light: boolean): GraphTheme {
  const base = light ? LIGHT_GRAPH_THEME : DARK_GRAPH_THEME;
  const pick = (property: string, fallback: string) => read(property).trim() || fallback;
  const mode = read("--graph-initial-mode").trim();
  return {
    stash: pick("--graph-stash", base.stash),
    initial: pick("--graph-initial", base.initial),
    initialMode: mode === "contrast" || mode === "fixed" ? mode : base.initialMode,
    nodeOutline: pick("--graph-node-outline", base.nodeOutline),
    dottedNodeFill: pick("--graph-dotted-node-fill", base.dottedNodeFill),
  };
}

/** A theme variable as a row colour is drawn in the lane colour (stash rows: the stash colour). */
export function drawableColor(color: string, lane: number, theme: GraphTheme): string {
  if (!color.startsWith("var(")) return color;
  if (color === "var(--purple)") return theme.stash;
  return laneColor(lane);
}
