// The sidebar's sections one above another, each with its header, count and actions, and
// dividers that resize two open neighbours.
import { useRef, type ReactNode } from "react";
import { Icon } from "../common/icons";
import { dividerPair, sectionTrackHeights, sectionTracks, type SidebarSectionId } from "./sectionLayout";
import { markOverflow } from "./sectionMeasure";
import { useSectionDrag, useSectionMeasures } from "./useSectionGrid";

const SECTION_TITLES: Record<SidebarSectionId, string> = {
  branches: "Branches",
  remotes: "Remotes",
  "pull-requests": "Pull requests",
  actions: "Actions",
  stashes: "Stashes",
  reflog: "Reflog",
  tags: "Tags",
};

export function SectionGrid({
  sections,
  collapsed,
  onToggle,
  content,
  actions,
  counts,
  repositoryPath,
}: {
  sections: SidebarSectionId[];
  collapsed: ReadonlySet<string>;
  onToggle(id: SidebarSectionId): void;
  content: Record<string, ReactNode>;
  actions: Record<string, ReactNode>;
  counts: Partial<Record<SidebarSectionId, number>>;
  repositoryPath: string;
}) {
  const area = useRef<HTMLDivElement>(null);
  const { areaHeight, measures } = useSectionMeasures(area);
  const { manual, layout, beginDrag, moveDrag, endDrag } = useSectionDrag(area, sections, collapsed, measures, repositoryPath);
  const heights = areaHeight === null ? null : sectionTrackHeights(sections, collapsed, layout, areaHeight, measures);
  const tracks = sectionTracks(sections, collapsed, heights, manual);

  return (
    <div ref={area} className="sidebar-sections" style={{ gridTemplateRows: tracks.join(" 3px ") }}>
      {sections.map((id, index) => (
        <SectionFrame
          key={id}
          id={id}
          index={index}
          collapsed={collapsed.has(id)}
          onToggle={() => onToggle(id)}
          actions={actions[id]}
          count={counts[id]}
          divider={
            index > 0 && (
              <div
                className={`sidebar-divider${dividerPair(sections, collapsed, index) ? "" : " disabled"}`}
                role="separator"
                aria-orientation="horizontal"
                onPointerDown={(event) => beginDrag(event, index)}
                onPointerMove={moveDrag}
                onPointerUp={endDrag}
                onPointerCancel={endDrag}
              />
            )
          }
        >
          {content[id]}
        </SectionFrame>
      ))}
    </div>
  );
}

function SectionFrame({
  id,
  collapsed,
  onToggle,
  actions,
  count,
  divider,
  children,
}: {
  id: SidebarSectionId;
  index: number;
  collapsed: boolean;
  onToggle(): void;
  actions?: ReactNode;
  count?: number;
  divider: ReactNode;
  children: ReactNode;
}) {
  const title = SECTION_TITLES[id];
  return (
    <>
      {divider}
      <section className={`sidebar-section${collapsed ? " collapsed" : ""}`} data-section-id={id} aria-label={title}>
        <header className="sidebar-section-header">
          <button type="button" className="sidebar-section-toggle" aria-expanded={!collapsed} onClick={onToggle}>
            <Icon name={collapsed ? "chevronRight" : "chevronDown"} />
            {title}
          </button>
          {count !== undefined && count > 0 && (
            <span className="sidebar-section-count" data-count-of={id}>
              {count}
            </span>
          )}
          {actions && <span className="sidebar-section-actions">{actions}</span>}
        </header>
        {!collapsed && (
          <div className="sidebar-section-body" onScroll={(event) => markOverflow(event.currentTarget)}>
            <div className="sidebar-section-content">{children}</div>
          </div>
        )}
      </section>
    </>
  );
}
