// The rendered review's rows, drawn in chunks, and their blocks.
import { memo, type ReactNode } from "react";
import { counterpartLabel, diagramCounterpart } from "./diagramCounterpart";
import { MermaidDiagram, type OpenedDiagram } from "./MermaidDiagram";
import type { DiagramTheme } from "./mermaidRenderer";
import type { ShownBlock, ShownSplitRow } from "./renderedModel";
import type { ShownRow } from "./shownRows";

export const ROWS_PER_CHUNK = 100;

interface RowChunkProps {
  list: readonly ShownRow[];
  start: number;
  end: number;
  theme: DiagramTheme;
  onOpenDiagram(opened: OpenedDiagram): void;
  /** The block under the pointer when this chunk holds it, with its line actions. */
  hoverKey: string | null;
  actions: ReactNode;
  findCounts: ReadonlyMap<string, number>;
}

export const RowChunk = memo(function RowChunk({ list, start, end, theme, onOpenDiagram, hoverKey, actions, findCounts }: RowChunkProps) {
  const blockView = (shown: ShownBlock | null, placeholderKey: string, row: ShownSplitRow | null): ReactNode => {
    if (!shown) return <div key={placeholderKey} className="md-block md-empty" aria-hidden="true" />;
    const counterpart = row ? diagramCounterpart(row, shown.side) : null;
    return (
      <BlockView
        key={shown.key}
        shown={shown}
        theme={theme}
        onOpenDiagram={onOpenDiagram}
        counterpartSource={counterpart?.source ?? null}
        actions={shown.key === hoverKey ? actions : null}
        findCount={findCounts.get(shown.key)}
      />
    );
  };
  return list.slice(start, end).map((row) =>
    "block" in row ? (
      blockView(row, row.key, null)
    ) : (
      <div key={row.key} className={hoverKey !== null && (row.left?.key === hoverKey || row.right?.key === hoverKey) ? "md-row md-row-hovered" : "md-row"}>
        {blockView(row.left, `${row.key}:left`, row)}
        {blockView(row.right, `${row.key}:right`, row)}
      </div>
    ),
  );
});

interface BlockViewProps {
  shown: ShownBlock;
  theme: DiagramTheme;
  onOpenDiagram(opened: OpenedDiagram): void;
  /** The other side's text of a changed diagram in the split layout. */
  counterpartSource: string | null;
  actions: ReactNode;
  findCount: number | undefined;
}

// Drawn again only when its own props change: a long document grows by rows each frame, and the
// rows drawn before stay as they are.
const BlockView = memo(function BlockView({ shown, theme, onOpenDiagram, counterpartSource, actions, findCount }: BlockViewProps) {
  const { block } = shown;
  const openDiagram = (image: SVGSVGElement) =>
    onOpenDiagram({ image, theme, counterpart: counterpartSource === null ? null : { source: counterpartSource, label: counterpartLabel(shown.side) } });
  return (
    <div className={`md-block md-${shown.tone} md-kind-${block.kind}`} data-key={shown.key} data-side={shown.side} data-start-line={block.startLine} data-block-id={block.id}>
      {block.mermaidSource !== null ? (
        <MermaidDiagram source={block.mermaidSource} theme={theme} onOpen={openDiagram} />
      ) : (
        <div className="md-block-body" dangerouslySetInnerHTML={{ __html: shown.html }} />
      )}
      {actions}
      {findCount !== undefined && (
        <span className="md-find-count" title="Matches in this block">
          {findCount}
        </span>
      )}
    </div>
  );
});
