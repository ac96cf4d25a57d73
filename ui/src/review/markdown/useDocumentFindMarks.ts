// Find in the rendered review: matches counted per block in document order; the active one is
// outlined and scrolled to (a selection would take the focus from the find bar).
import { useEffect, useState, type RefObject } from "react";
import { countsPerBlock, findInBlocks, textRange } from "./documentFind";
import type { MarkdownLayout, RenderedModel } from "./renderedModel";

export interface DocumentFind {
  query: string;
  matchCase: boolean;
  active: number;
}

/** The match count of each block key, counted again whenever the drawn document changes. */
export function useDocumentFindMarks(
  scrollRef: RefObject<HTMLDivElement | null>,
  find: DocumentFind | null,
  onMatches: (count: number) => void,
  drawn: { model: RenderedModel; layout: MarkdownLayout; complete: boolean },
) {
  const { model, layout, complete } = drawn;
  const [findCounts, setFindCounts] = useState<ReadonlyMap<string, number>>(new Map());
  useEffect(() => {
    const root = scrollRef.current;
    if (!root) return;
    const bodies = [...root.querySelectorAll<HTMLElement>(".md-block-body")];
    const matches = find ? findInBlocks(bodies.map((body) => body.textContent ?? ""), find.query, find.matchCase) : [];
    onMatches(matches.length);
    const counts = countsPerBlock(matches, bodies.length);
    const found = new Map(bodies.flatMap((body, position) => (counts[position] > 0 ? [[body.parentElement?.dataset.key ?? "", counts[position]] as const] : [])));
    setFindCounts((current) => (current.size === 0 && found.size === 0 ? current : found));
    if (!find || matches.length === 0) return;
    const active = matches[((find.active % matches.length) + matches.length) % matches.length];
    const range = textRange(bodies[active.block], active.start, active.end);
    if (!range) return;
    const holder = range.startContainer.parentElement;
    holder?.classList.add("md-find-active");
    holder?.scrollIntoView({ block: "center" });
    return () => holder?.classList.remove("md-find-active");
  }, [scrollRef, find, model, layout, onMatches, complete]);
  return findCounts;
}
