// An assistant reply rendered from Markdown, at most once per animation frame while it streams,
// and revealed progressively while it is newly written. A long reply is rendered in chunks, so
// while it grows only its last chunk is rendered again.
// Clicks inside it are handled here: copy buttons copy their code, links go through the view's
// link rules and never navigate the web view.
import { memo, useContext, useEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { ConversationActionsContext } from "./conversationActions";
import { ConversationBackendContext } from "./conversationBackend";
import { ConversationRenderingContext } from "./conversationRendering";
import { COPIED_MS, COPIED_TEXT, copiedCode } from "./copyText";
import { MermaidBlock } from "./MermaidBlock";
import { replyChunks } from "./replyChunks";
import { useFrameBatchedText } from "./useFrameBatchedText";
import { useProgressiveReveal } from "./useProgressiveReveal";

export function MarkdownReply({ text, animates = false }: { text: string; animates?: boolean }) {
  const actions = useContext(ConversationActionsContext);
  const backend = useContext(ConversationBackendContext);
  const holder = useRef<HTMLDivElement>(null);
  const batched = useFrameBatchedText(text);
  const revealed = useProgressiveReveal(batched, animates, holder);
  const writing = revealed < batched.length;
  const shown = writing ? batched.slice(0, revealed) : batched;
  const chunks = useMemo(() => replyChunks(shown), [shown]);
  const drawn = useDrawnChunks(chunks.length);

  const onClick = (event: MouseEvent<HTMLDivElement>) => {
    const target = event.target instanceof Element ? event.target : null;
    const copy = target?.closest("button.conversation-copy-code, button.conversation-copy-inline");
    if (copy) {
      const code = copiedCode(copy);
      if (code === null) return;
      const label = copy.textContent;
      void backend.copyText(code).then(
        () => {
          copy.textContent = COPIED_TEXT;
          window.setTimeout(() => (copy.textContent = label), COPIED_MS);
        },
        // A refused clipboard permission is not worth a message.
        () => undefined,
      );
      return;
    }
    const link = target?.closest("a");
    if (!link || !event.currentTarget.contains(link)) return;
    event.preventDefault();
    const href = link.getAttribute("href");
    if (href !== null) actions.followLink(href, event.metaKey || event.ctrlKey);
  };

  return (
    <div
      ref={holder}
      className="conversation-markdown"
      onClick={onClick}
      onAuxClick={(event) => {
        if (event.target instanceof Element && event.target.closest("a")) event.preventDefault();
      }}
    >
      {chunks.slice(0, drawn).map((chunk, index) => (
        <ReplyChunk key={index} text={chunk} caret={writing && index === chunks.length - 1} />
      ))}
    </div>
  );
}

// A reply that arrives whole and long (a finished turn, a restored conversation) is drawn a few
// chunks a frame, so the window keeps painting while it fills in.
export const CHUNKS_PER_FRAME = 16;

function useDrawnChunks(count: number): number {
  const { requestFrame, cancelFrame } = useContext(ConversationRenderingContext);
  const [drawn, setDrawn] = useState(() => Math.min(count, CHUNKS_PER_FRAME));
  useEffect(() => {
    if (drawn >= count) return;
    const frame = requestFrame(() => setDrawn((now) => Math.min(count, now + CHUNKS_PER_FRAME)));
    return () => cancelFrame(frame);
  }, [drawn, count, requestFrame, cancelFrame]);
  return Math.min(drawn, count);
}

const ReplyChunk = memo(function ReplyChunk({ text, caret }: { text: string; caret: boolean }) {
  const rendering = useContext(ConversationRenderingContext);
  const segments = useMemo(() => rendering.renderReply(text, caret ? { caret: true } : undefined), [rendering, text, caret]);
  return segments.map((segment) =>
    segment.kind === "html" ? (
      <div key={segment.key} className="conversation-markdown-part" dangerouslySetInnerHTML={{ __html: segment.html }} />
    ) : (
      <MermaidBlock key={segment.key} source={segment.source} complete={segment.complete} />
    ),
  );
});
