// What the sidebar's sections need of their area, read from the page.
import { MIN_SECTION_HEIGHT, type SectionMeasure, type SectionSizes, type SidebarSectionId } from "./sectionLayout";

// The height a section's content wants, with the body's padding: measured on the content itself,
// because the body fills its track and would report at least the track's height.
function contentHeight(section: HTMLElement): number {
  const body = section.querySelector<HTMLElement>(".sidebar-section-body");
  const content = body?.querySelector<HTMLElement>(".sidebar-section-content");
  if (!body || !content) return 0;
  const style = getComputedStyle(body);
  return content.offsetHeight + (parseFloat(style.paddingTop) || 0) + (parseFloat(style.paddingBottom) || 0);
}

// A body whose rows go on below its track fades at the foot until it is scrolled to the end.
export function markOverflow(body: HTMLElement | null) {
  if (!body) return;
  body.classList.toggle("overflowing", body.scrollHeight > body.clientHeight + 1);
  body.classList.toggle("at-end", body.scrollTop + body.clientHeight >= body.scrollHeight - 1);
}

/** Each section's natural height (header, content and padding); the bodies that overflow are marked. */
export function measureSections(area: HTMLElement): Partial<Record<SidebarSectionId, SectionMeasure>> {
  const next: Partial<Record<SidebarSectionId, SectionMeasure>> = {};
  for (const section of area.querySelectorAll<HTMLElement>("[data-section-id]")) {
    const id = section.dataset.sectionId as SidebarSectionId;
    const header = section.querySelector<HTMLElement>(".sidebar-section-header")?.offsetHeight ?? 28;
    next[id] = { natural: header + contentHeight(section) + 7, minimum: MIN_SECTION_HEIGHT };
    markOverflow(section.querySelector<HTMLElement>(".sidebar-section-body"));
  }
  return next;
}

/** The open sections' heights as drawn, with their minimums: where a divider drag starts from. */
export function drawnSectionSizes(
  area: HTMLElement | null,
  collapsed: ReadonlySet<string>,
  measures: Partial<Record<SidebarSectionId, SectionMeasure>>,
): Partial<Record<SidebarSectionId, SectionSizes>> {
  const start: Partial<Record<SidebarSectionId, SectionSizes>> = {};
  for (const element of area?.querySelectorAll<HTMLElement>("[data-section-id]") ?? []) {
    const id = element.dataset.sectionId as SidebarSectionId;
    if (!collapsed.has(id)) start[id] = { height: element.offsetHeight, minimum: measures[id]?.minimum ?? MIN_SECTION_HEIGHT };
  }
  return start;
}
