// The strip beside the diff: a mark for every changed line where it lies in the file, the part
// in view, and a click that scrolls there. The part in view is worked out once per frame.
import { useEffect, useMemo, useState, type RefObject } from "react";
import type { PatchLine } from "../../ipc/generated/commandResults";
import type { DiffRow } from "./diffRows";
import { minimapMarkers, minimapScrollTop, minimapViewport, type MinimapViewport } from "./minimapModel";

const ROW_PX = 22;

interface Props {
  lines: readonly PatchLine[];
  shown: readonly number[];
  rows: readonly DiffRow[];
  scroller: RefObject<HTMLDivElement | null>;
  scrollTop: number;
  height: number;
}

export function DiffMinimap({ lines, shown, rows, scroller, scrollTop, height }: Props) {
  const markers = useMemo(() => minimapMarkers(lines, shown), [lines, shown]);
  const [viewport, setViewport] = useState<MinimapViewport>({ top: 0, height: 100 });
  useEffect(() => {
    const frame = requestAnimationFrame(() => {
      const element = scroller.current;
      const contentHeight = element?.scrollHeight ?? rows.length * ROW_PX;
      const firstRow = Math.floor(scrollTop / ROW_PX);
      const lastRow = Math.max(firstRow, Math.min(rows.length - 1, Math.floor((scrollTop + height - 1) / ROW_PX)));
      const next = minimapViewport(lines, rows, firstRow, lastRow, { top: scrollTop, height, contentHeight });
      setViewport((current) => (current.top === next.top && current.height === next.height ? current : next));
    });
    return () => cancelAnimationFrame(frame);
  }, [lines, rows, scroller, scrollTop, height]);

  const jump = (clientY: number, box: DOMRect) => {
    const element = scroller.current;
    if (!element || box.height <= 0) return;
    const ratio = Math.min(1, Math.max(0, (clientY - box.top) / box.height));
    element.scrollTop = minimapScrollTop(ratio, element.scrollHeight, element.clientHeight);
  };
  return (
    <div className="diff-minimap" aria-hidden="true" onClick={(event) => jump(event.clientY, event.currentTarget.getBoundingClientRect())}>
      {markers.map((marker, position) => (
        <span key={position} className={`diff-minimap-marker ${marker.kind}`} style={{ top: `${marker.top}%` }} />
      ))}
      <span className="diff-minimap-viewport" style={{ top: `${viewport.top}%`, height: `${viewport.height}%` }} />
    </div>
  );
}
