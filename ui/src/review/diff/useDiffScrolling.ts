// The diff's scroll position as the reader asks for it: the active find match centred, a hunk at
// the top, the first change of a file opened whole at a third of the height, a requested line
// there too (briefly highlighted), a stored offset restored; and the viewport's height.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import type { FilePatch } from "../../ipc/generated/commandResults";
import type { DiffDisplayMode } from "../reviewDiffStore";
import type { FindMatch } from "./diffFind";
import { firstChangeRow, rowOfLine } from "./diffRowLookups";
import type { DiffRow } from "./diffRows";

export const ROW_PX = 22;

type Scroller = RefObject<HTMLDivElement | null>;

/** Keeps the scroll offset over the next two frames, while the rows change under it. */
export function keepScroll(element: HTMLElement | null): void {
  const top = element?.scrollTop ?? 0;
  const restore = () => {
    if (element) element.scrollTop = top;
  };
  requestAnimationFrame(() => {
    restore();
    requestAnimationFrame(restore);
  });
}

export function scrollToRow(element: HTMLElement | null, row: number, where: "centre" | "top" | "third"): void {
  if (!element) return;
  const offset = where === "top" ? 0 : where === "centre" ? element.clientHeight / 2 - ROW_PX / 2 : element.clientHeight / 3;
  element.scrollTop = Math.max(0, row * ROW_PX - offset);
}

export interface ScrollRequests {
  patch: FilePatch;
  displayMode: DiffDisplayMode;
  rows: readonly DiffRow[];
  headers: ReadonlyMap<number, number>;
  activeMatch: FindMatch | null;
  hunkRequest: { hunk: number; serial: number } | null;
  lineRequest: { index: number; serial: number } | null | undefined;
  scrollRequest: { top: number; serial: number } | null | undefined;
}

/** Follows the requests; the line highlighted for a moment after a line request, if any. */
export function useDiffScrolling(scrollRef: Scroller, requests: ScrollRequests): number | null {
  const { patch, displayMode, rows, headers, activeMatch, hunkRequest, lineRequest, scrollRequest } = requests;
  const lines = patch.lines;
  useEffect(() => {
    if (activeMatch) scrollToRow(scrollRef.current, activeMatch.row, "centre");
  }, [scrollRef, activeMatch]);
  useEffect(() => {
    const request = hunkRequest;
    if (!request) return;
    const header = [...headers.keys()][request.hunk];
    const row = rows.findIndex((candidate) => candidate.kind === "wide" && candidate.index === header);
    if (row >= 0) scrollToRow(scrollRef.current, row, "top");
    // Only a new request scrolls.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [hunkRequest]);
  // In full mode the first change is brought to a third of the height when a file opens.
  const firstShownFor = useRef<string | null>(null);
  useEffect(() => {
    const key = `${patch.commit}:${patch.path}:${displayMode}`;
    if (displayMode !== "full" || firstShownFor.current === key) return;
    firstShownFor.current = key;
    const row = firstChangeRow(rows, lines);
    if (row >= 0) scrollToRow(scrollRef.current, row, "third");
  }, [scrollRef, rows, lines, patch.commit, patch.path, displayMode]);
  // After the first-change scroll, so a requested line wins.
  const [flashed, setFlashed] = useState<number | null>(null);
  useEffect(() => {
    const request = lineRequest;
    if (!request) return;
    const row = rowOfLine(rows, request.index);
    if (row >= 0) scrollToRow(scrollRef.current, row, "third");
    setFlashed(request.index);
    const timer = setTimeout(() => setFlashed(null), 1600);
    return () => clearTimeout(timer);
    // Only a new request scrolls.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [lineRequest]);
  useEffect(() => {
    const request = scrollRequest;
    if (request && scrollRef.current) scrollRef.current.scrollTop = request.top;
  }, [scrollRef, scrollRequest]);
  return flashed;
}

/** The scroller's height, read as it changes. */
export function useViewportHeight(scrollRef: Scroller): number {
  const [height, setHeight] = useState(600);
  useLayoutEffect(() => {
    const element = scrollRef.current;
    if (!element) return;
    setHeight(element.clientHeight);
    const observer = new ResizeObserver(() => setHeight(element.clientHeight));
    observer.observe(element);
    return () => observer.disconnect();
  }, [scrollRef]);
  return height;
}
