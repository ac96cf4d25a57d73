// Column widths wide enough for their text at the current size, read from hidden samples of that
// text. They are read again when the root's class or theme changes (text size) and once the
// faces load.
import { useLayoutEffect, useRef, useState } from "react";
import { measureCells, sameMeasure, UNMEASURED, type MeasuredCells } from "./cellMeasure";

export function useCellMeasure(themeVersion: number) {
  const measurer = useRef<HTMLDivElement>(null);
  const [textNeeds, setTextNeeds] = useState<MeasuredCells>(UNMEASURED);
  useLayoutEffect(() => {
    const read = () => {
      if (!measurer.current) return;
      const next = measureCells(measurer.current);
      setTextNeeds((current) => (sameMeasure(current, next) ? current : next));
    };
    read();
    document.fonts?.addEventListener?.("loadingdone", read);
    return () => document.fonts?.removeEventListener?.("loadingdone", read);
  }, [themeVersion]);
  return { measurer, textNeeds };
}
