// Theme-dependent colours of the graph, read from the page's custom properties.
import { laneColor } from "./graphColors";

export interface GraphTheme {
  stash: string;
  initial: string;
  initialMode: "fixed" | "contrast";
  nodeOutline: string;
  dottedNodeFill: string;
  /** The selection outline and the ring around HEAD's node. */
  ring: string;
  /** How much of each lane colour is kept when it is darkened for a light background (1: as is). */
  laneShade: number;
}

export const DARK_GRAPH_THEME: GraphTheme = {
  stash: "#985cff",
  initial: "#070912",
  initialMode: "fixed",
  nodeOutline: "#070912",
  dottedNodeFill: "#101218",
  ring: "#f6f0ff",
  laneShade: 1,
};

export const LIGHT_GRAPH_THEME: GraphTheme = {
  stash: "#6d3cc7",
  initial: "#172033",
  initialMode: "contrast",
  nodeOutline: "transparent",
  dottedNodeFill: "#ffffff",
  ring: "#172033",
  // The palette is bright for the dark theme; kept at 60% towards black every lane colour stays
  // at least 3:1 against the light theme's backgrounds (the yellow lane is the palest).
  laneShade: 0.6,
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
    ring: base.ring,
    laneShade: base.laneShade,
  };
}

const shaded = new Map<string, string>();

/** A lane or label colour as the theme draws it: darkened on a light background. */
export function shadeForTheme(color: string, theme: GraphTheme): string {
  if (theme.laneShade >= 1) return color;
  const m = /^#([0-9a-f]{6})$/i.exec(color);
  if (!m) return color;
  const key = `${theme.laneShade}:${color}`;
  let out = shaded.get(key);
  if (out === undefined) {
    const v = Number.parseInt(m[1], 16);
    const channel = (shift: number) => Math.round(((v >> shift) & 255) * theme.laneShade).toString(16).padStart(2, "0");
    out = `#${channel(16)}${channel(8)}${channel(0)}`;
    shaded.set(key, out);
  }
  return out;
}

/** A theme variable as a row colour is drawn in the lane colour (stash rows: the stash colour). */
export function drawableColor(color: string, lane: number, theme: GraphTheme): string {
  if (!color.startsWith("var(")) return shadeForTheme(color, theme);
  if (color === "var(--purple)") return theme.stash;
  return shadeForTheme(laneColor(lane), theme);
}
