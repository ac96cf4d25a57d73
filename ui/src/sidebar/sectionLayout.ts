// The sidebar's stack of sections: which exist, their stored shares and their track sizes.
import { stripRepositoryPrefix } from "../tabs/tabRules";
import { counted } from "../common/counts";

export const SIDEBAR_RESIZABLE_SECTION_IDS = ["branches", "remotes", "pull-requests", "actions", "stashes", "reflog", "tags"] as const;
export type SidebarSectionId = (typeof SIDEBAR_RESIZABLE_SECTION_IDS)[number];
export type SectionLayout = Record<SidebarSectionId, number>;

export const DEFAULT_SIDEBAR_SECTION_LAYOUT: SectionLayout = {
  branches: 0.3,
  remotes: 0.17,
  "pull-requests": 0.08,
  actions: 0.08,
  stashes: 0.11,
  reflog: 0.13,
  tags: 0.13,
};
export const MIN_SIDEBAR_SECTION_SHARE = 0.08;
export const COLLAPSED_SECTION_HEIGHT = 31;
export const SECTION_DIVIDER_ALLOWANCE = 15;
export const MIN_SECTION_HEIGHT = 80;

export function visibleSections(githubCliAvailable: boolean): SidebarSectionId[] {
  return SIDEBAR_RESIZABLE_SECTION_IDS.filter((id) => githubCliAvailable || (id !== "pull-requests" && id !== "actions"));
}

// Stored shares come back normalised to a sum of 1; anything malformed gives the defaults.
export function normaliseSectionLayout(stored: unknown): SectionLayout {
  if (typeof stored !== "object" || stored === null) return { ...DEFAULT_SIDEBAR_SECTION_LAYOUT };
  const record = stored as Record<string, unknown>;
  const shares = SIDEBAR_RESIZABLE_SECTION_IDS.map((id) => record[id]);
  if (shares.some((share) => typeof share !== "number" || !Number.isFinite(share) || share < MIN_SIDEBAR_SECTION_SHARE)) {
    return { ...DEFAULT_SIDEBAR_SECTION_LAYOUT };
  }
  const total = (shares as number[]).reduce((sum, share) => sum + share, 0);
  if (total === 0) return { ...DEFAULT_SIDEBAR_SECTION_LAYOUT };
  const layout = {} as SectionLayout;
  SIDEBAR_RESIZABLE_SECTION_IDS.forEach((id, i) => {
    layout[id] = Math.round(((shares[i] as number) / total) * 1e6) / 1e6;
  });
  return layout;
}

export interface SectionMeasure {
  natural: number | null; // null while not measured
  minimum: number;
}

// Track heights (px) of the visible sections once the area's height is known.
export function sectionTrackHeights(
  sections: readonly SidebarSectionId[],
  collapsed: ReadonlySet<string>,
  layout: SectionLayout,
  areaHeight: number,
  measures: Partial<Record<SidebarSectionId, SectionMeasure>>,
): Record<string, number> {
  const heights: Record<string, number> = {};
  const expanded = sections.filter((id) => !collapsed.has(id));
  const collapsedCount = sections.length - expanded.length;
  for (const id of sections) if (collapsed.has(id)) heights[id] = COLLAPSED_SECTION_HEIGHT;
  if (expanded.length === 0) {
    if (sections.includes("branches")) {
      const others = (sections.length - 1) * COLLAPSED_SECTION_HEIGHT + (sections.length - 1) * 3;
      heights.branches = Math.max(COLLAPSED_SECTION_HEIGHT, areaHeight - others);
    }
    return heights;
  }
  let space = Math.max(0, areaHeight - (sections.length - 1) * SECTION_DIVIDER_ALLOWANCE - COLLAPSED_SECTION_HEIGHT * collapsedCount);
  let shareLeft = expanded.reduce((sum, id) => sum + layout[id], 0);
  expanded.forEach((id, index) => {
    const measure = measures[id] ?? { natural: null, minimum: MIN_SECTION_HEIGHT };
    if (index === expanded.length - 1) {
      heights[id] = Math.max(measure.minimum, space);
      return;
    }
    const cap = shareLeft > 0 ? (space * layout[id]) / shareLeft : 0;
    const wanted = measure.natural === null ? cap : Math.max(measure.natural, measure.minimum);
    const height = Math.max(measure.minimum, Math.min(wanted, cap));
    heights[id] = height;
    space = Math.max(0, space - height);
    shareLeft -= layout[id];
  });
  return heights;
}

// The repository's display name: the common git directory's last part without ".git".
export function repositoryDisplayName(snapshot: { name: string; gitCommonDirectory?: string | null }): string {
  const common = (snapshot.gitCommonDirectory ?? "").replace(/[\\/]+$/, "").replace(/[\\/]\.git$/, "");
  const parts = common.split(/[\\/]/).filter(Boolean);
  const last = parts[parts.length - 1];
  return last && last !== ".git" ? last.replace(/\.git$/, "") || snapshot.name : snapshot.name;
}

export function worktreeShortName(worktreeName: string, displayName: string): string {
  return stripRepositoryPrefix(worktreeName, displayName) ?? "default";
}

// An empty branch or tag list says "match" only when a filter hid what there is.
export function emptyListText(kind: "branches" | "tags", appliedFilter: string): string {
  if (appliedFilter.trim() !== "") return kind === "branches" ? "No branches match" : "No tags match";
  return kind === "branches" ? "No branches yet" : "No tags yet";
}

export function footerStatus(commandPending: boolean, workingTreeLoading: boolean, changes: number): string {
  if (commandPending) return "Running Git action";
  if (workingTreeLoading) return "Refreshing";
  if (changes > 0) return counted(changes, "local change");
  return "Working tree clean";
}

// The pair a divider resizes: the nearest expanded section above it and the nearest expanded
// section at or below it (null when either side has none: the divider is disabled).
export function dividerPair(
  sections: readonly SidebarSectionId[],
  collapsed: ReadonlySet<string>,
  dividerIndex: number, // the divider above sections[dividerIndex]
): { upper: SidebarSectionId; lower: SidebarSectionId } | null {
  const upper = [...sections.slice(0, dividerIndex)].reverse().find((id) => !collapsed.has(id));
  const lower = sections.slice(dividerIndex).find((id) => !collapsed.has(id));
  return upper && lower ? { upper, lower } : null;
}

const DONOR_ORDER: readonly SidebarSectionId[] = ["stashes", "branches", "remotes", "pull-requests", "actions", "tags", "reflog"];

export interface SectionSizes {
  height: number;
  minimum: number;
}

// The heights after moving the divider between `upper` and `lower` by `delta` px from where the
// drag started; the pair keeps its combined height, and what it cannot give is taken from the
// donors.
export function dragSectionHeights(
  start: Readonly<Partial<Record<SidebarSectionId, SectionSizes>>>,
  upper: SidebarSectionId,
  lower: SidebarSectionId,
  delta: number,
): Partial<Record<SidebarSectionId, number>> {
  const heights: Partial<Record<SidebarSectionId, number>> = {};
  for (const [id, size] of Object.entries(start) as [SidebarSectionId, SectionSizes][]) heights[id] = size.height;
  const up = start[upper]!;
  const down = start[lower]!;
  const combined = up.height + down.height;
  let upperHeight = Math.max(up.minimum, up.height + delta);
  let lowerHeight = Math.max(down.minimum, down.height - delta);
  let excess = upperHeight + lowerHeight - combined;
  if (excess > 0) {
    const donors = (lower === "tags" ? ["branches" as const] : DONOR_ORDER).filter(
      (id) => id !== upper && id !== lower && start[id] !== undefined,
    );
    for (const id of donors) {
      if (excess <= 0) break;
      const size = start[id]!;
      const give = Math.min(excess, Math.max(0, size.height - size.minimum));
      heights[id] = size.height - give;
      excess -= give;
    }
    if (excess > 0) {
      if (delta >= 0) upperHeight -= excess;
      else lowerHeight -= excess;
    }
  }
  heights[upper] = upperHeight;
  heights[lower] = lowerHeight;
  return heights;
}

// Shares stored after a drag: each expanded section's height over the sum; collapsed ones keep theirs.
export function sharesFromHeights(layout: SectionLayout, heights: Partial<Record<SidebarSectionId, number>>): SectionLayout {
  const entries = Object.entries(heights) as [SidebarSectionId, number][];
  const total = entries.reduce((sum, [, height]) => sum + height, 0);
  if (total <= 0) return layout;
  const next = { ...layout };
  for (const [id, height] of entries) next[id] = height / total;
  return next;
}

/** The grid rows of the sections: a closed one at its header, a dragged one at its dragged height, the others as measured. */
export function sectionTracks(
  sections: readonly SidebarSectionId[],
  collapsed: ReadonlySet<string>,
  heights: Record<SidebarSectionId, number> | null,
  manual: Partial<Record<SidebarSectionId, number>> | null,
): string[] {
  return sections.map((id) => {
    if (collapsed.has(id)) return heights ? `${Math.round(heights[id])}px` : "31px";
    if (manual?.[id] !== undefined) return `${Math.round(manual[id])}px`;
    return heights ? `${Math.round(heights[id])}px` : "minmax(72px, 1fr)";
  });
}
