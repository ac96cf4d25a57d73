// The sidebar's section area: what its sections measure, and the divider drags that resize two
// neighbours and store the shares.
import { useEffect, useLayoutEffect, useRef, useState, type PointerEvent, type RefObject } from "react";
import { PREFERENCE_KEYS, storageGetJson, storageSetJson } from "../preferences/preferences";
import { dividerPair, dragSectionHeights, normaliseSectionLayout, sharesFromHeights, type SectionMeasure, type SectionSizes, type SidebarSectionId } from "./sectionLayout";
import { drawnSectionSizes, measureSections } from "./sectionMeasure";

type Area = RefObject<HTMLDivElement | null>;

/** The area's height and each section's needs, read again after every render and on resizes. */
export function useSectionMeasures(area: Area) {
  const [areaHeight, setAreaHeight] = useState<number | null>(null);
  const [measures, setMeasures] = useState<Partial<Record<SidebarSectionId, SectionMeasure>>>({});
  useLayoutEffect(() => {
    const element = area.current;
    if (!element) return;
    const measure = () => {
      setAreaHeight(element.clientHeight);
      const next = measureSections(element);
      setMeasures((current) => (JSON.stringify(current) === JSON.stringify(next) ? current : next));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    for (const content of element.querySelectorAll(".sidebar-section-content")) observer.observe(content);
    return () => observer.disconnect();
  });
  return { areaHeight, measures };
}

/** Divider drags: the dragged heights until sections open, close or the repository changes, and the stored shares. */
export function useSectionDrag(
  area: Area,
  sections: SidebarSectionId[],
  collapsed: ReadonlySet<string>,
  measures: Partial<Record<SidebarSectionId, SectionMeasure>>,
  repositoryPath: string,
) {
  const [manual, setManual] = useState<Partial<Record<SidebarSectionId, number>> | null>(null);
  const [layout, setLayout] = useState(() => normaliseSectionLayout(storageGetJson(PREFERENCE_KEYS.sidebarSectionLayout)));
  const drag = useRef<{ upper: SidebarSectionId; lower: SidebarSectionId; startY: number; start: Partial<Record<SidebarSectionId, SectionSizes>> } | null>(null);

  useEffect(() => setManual(null), [collapsed, repositoryPath]);

  const beginDrag = (event: PointerEvent<HTMLDivElement>, index: number) => {
    const pair = dividerPair(sections, collapsed, index);
    if (!pair || event.button !== 0 || collapsed.has(sections[index - 1])) return;
    const start = drawnSectionSizes(area.current, collapsed, measures);
    try {
      event.currentTarget.setPointerCapture(event.pointerId);
    } catch {
      // Without capture the drag still follows moves over the divider.
    }
    drag.current = { ...pair, startY: event.clientY, start };
  };
  const moveDrag = (event: PointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current) return;
    const next = dragSectionHeights(current.start, current.upper, current.lower, event.clientY - current.startY);
    setManual(next);
    const shares = sharesFromHeights(layout, next);
    setLayout(shares);
    storageSetJson(PREFERENCE_KEYS.sidebarSectionLayout, shares);
  };
  const endDrag = () => {
    drag.current = null;
  };
  useEffect(() => {
    window.addEventListener("blur", endDrag);
    return () => window.removeEventListener("blur", endDrag);
  }, []);
  return { manual, layout, beginDrag, moveDrag, endDrag };
}
