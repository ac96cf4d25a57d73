// The sidebar's stored shape: which sections are closed, and whether it is folded to its rail.
import { useEffect, useState } from "react";
import { onPreferenceChange, PREFERENCE_KEYS, readPanelLayout, readSidebarSections, writePanelLayout, writeSidebarSections } from "../preferences/preferences";
import type { SidebarSectionId } from "./sectionLayout";

export function useCollapsedSections() {
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set(readSidebarSections()));
  const toggle = (id: SidebarSectionId) => {
    const next = new Set(collapsed);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    writeSidebarSections([...next]);
    setCollapsed(next);
  };
  const expand = (id: SidebarSectionId) => {
    if (!collapsed.has(id)) return;
    toggle(id);
  };
  return { collapsed, toggle, expand };
}

export function useSidebarRail() {
  const [railed, setRailed] = useState(() => readPanelLayout().sidebarCollapsed);
  useEffect(
    () =>
      onPreferenceChange((key) => {
        if (key === PREFERENCE_KEYS.panelLayout) setRailed(readPanelLayout().sidebarCollapsed);
      }),
    [],
  );
  const setRail = (value: boolean) => writePanelLayout({ ...readPanelLayout(), sidebarCollapsed: value });
  return { railed, setRail };
}
