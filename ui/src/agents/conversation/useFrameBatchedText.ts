// Streaming text grows with every delta; rendering its Markdown on each would cost the whole
// text again per delta. The shown text follows the latest text at most once per animation frame.
import { useContext, useEffect, useRef, useState } from "react";
import { ConversationRenderingContext } from "./conversationRendering";

export function useFrameBatchedText(text: string): string {
  const { requestFrame, cancelFrame } = useContext(ConversationRenderingContext);
  const [shown, setShown] = useState(text);
  const latest = useRef(text);
  const frame = useRef<number | null>(null);

  useEffect(() => {
    latest.current = text;
    if (text === shown || frame.current !== null) return;
    frame.current = requestFrame(() => {
      frame.current = null;
      setShown(latest.current);
    });
  }, [text, shown, requestFrame]);

  useEffect(
    () => () => {
      if (frame.current !== null) cancelFrame(frame.current);
      frame.current = null;
    },
    [cancelFrame],
  );

  return shown;
}
