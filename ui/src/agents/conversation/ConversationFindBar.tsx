// The conversation's find bar: opened by the window's find shortcut for the panel that holds the
// conversation, it marks every occurrence of the typed text in the shown messages (without
// touching their nodes: the marks are highlight ranges), scrolls the active one into view and
// steps through them with Enter, Shift+Enter or its arrows. Escape or the close button closes it
// and clears the marks.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { findCounterText, findInTexts, findScrollTop, stepMatch } from "./conversationFind";
import { FOCUS_AGENT_FIND_EVENT } from "../../shell/windowEvents";

const MATCHES = "conversation-find-match";
const ACTIVE = "conversation-find-active";

function textNodes(root: Node): Text[] {
  const nodes: Text[] = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node as Text);
  return nodes;
}

// The two marks stay registered and are refilled: the web view repaints a changed highlight,
// while one dropped from the registry can stay painted.
function mark(name: string): Highlight | null {
  if (typeof CSS === "undefined" || !CSS.highlights || typeof Highlight === "undefined") return null;
  let highlight = CSS.highlights.get(name);
  if (!highlight) {
    highlight = new Highlight();
    CSS.highlights.set(name, highlight);
  }
  return highlight;
}

function paint(ranges: readonly Range[], active: number): void {
  const others = mark(MATCHES);
  const current = mark(ACTIVE);
  others?.clear();
  current?.clear();
  ranges.forEach((range, index) => (index === active ? current : others)?.add(range));
}

const clearPaint = () => paint([], -1);

export interface ConversationFind {
  open: boolean;
  query: string;
  active: number;
  count: number;
  input: RefObject<HTMLInputElement | null>;
  setQuery(query: string): void;
  step(direction: -1 | 1): void;
  close(): void;
}

/**
 * The find state of a conversation whose root, scrolled element and message list are given. The
 * marks follow the list while it changes (streamed text, new messages) without moving the view;
 * only typing and stepping scroll.
 */
export function useConversationFind(root: RefObject<HTMLElement | null>, scroller: RefObject<HTMLElement | null>, list: RefObject<HTMLElement | null>, shown: boolean): ConversationFind {
  const [open, setOpen] = useState(false);
  const [query, setQueryState] = useState("");
  const [active, setActive] = useState(0);
  const [count, setCount] = useState(0);
  const [version, setVersion] = useState(0);
  const [scrollRequest, setScrollRequest] = useState(0);
  const [focusRequest, setFocusRequest] = useState(0);
  const ranges = useRef<Range[]>([]);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const onFind = (event: Event) => {
      const panel = (event as CustomEvent<{ panel?: unknown }>).detail?.panel;
      const element = root.current;
      if (!element || !(panel instanceof Node) || !(panel.contains(element) || element.contains(panel))) return;
      setOpen(true);
      setFocusRequest((count) => count + 1);
    };
    window.addEventListener(FOCUS_AGENT_FIND_EVENT, onFind);
    return () => window.removeEventListener(FOCUS_AGENT_FIND_EVENT, onFind);
  }, [root]);

  // Each find shortcut focuses and selects the field, once the bar is drawn.
  useLayoutEffect(() => {
    if (focusRequest === 0) return;
    input.current?.focus();
    input.current?.select();
  }, [focusRequest]);

  // The list's text changes under an open bar: the marks are found again on the next frame.
  useEffect(() => {
    const element = list.current;
    if (!open || !shown || !element) return;
    let frame = 0;
    const observer = new MutationObserver(() => {
      if (frame === 0)
        frame = requestAnimationFrame(() => {
          frame = 0;
          setVersion((value) => value + 1);
        });
    });
    observer.observe(element, { subtree: true, childList: true, characterData: true });
    return () => {
      observer.disconnect();
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, [open, shown, list]);

  useLayoutEffect(() => {
    const element = list.current;
    if (!open || !shown || !element || query === "") {
      ranges.current = [];
      setCount(0);
      clearPaint();
      return;
    }
    const nodes = textNodes(element);
    ranges.current = findInTexts(
      nodes.map((node) => node.data),
      query,
    ).map((match) => {
      const range = document.createRange();
      range.setStart(nodes[match.text], match.start);
      range.setEnd(nodes[match.text], match.end);
      return range;
    });
    setCount(ranges.current.length);
  }, [open, shown, query, version, list]);

  const shownActive = count === 0 ? 0 : Math.min(active, count - 1);
  useLayoutEffect(() => {
    if (open && shown && query !== "") paint(ranges.current, shownActive);
  }, [open, shown, query, shownActive, count, version]);
  useEffect(() => clearPaint, []);

  // The active match is brought into view when the text or the step asks for it.
  useLayoutEffect(() => {
    const view = scroller.current;
    const range = ranges.current[shownActive];
    if (scrollRequest === 0 || !view || !range) return;
    const box = range.getBoundingClientRect();
    const frame = view.getBoundingClientRect();
    const top = findScrollTop(box.top - frame.top + view.scrollTop, box.height, view.clientHeight, view.scrollTop);
    if (top !== null) view.scrollTop = top;
  }, [scrollRequest, shownActive, scroller]);

  const setQuery = useCallback((text: string) => {
    setQueryState(text);
    setActive(0);
    setScrollRequest((value) => value + 1);
  }, []);
  const step = useCallback(
    (direction: -1 | 1) => {
      setActive((current) => stepMatch(Math.min(current, count - 1), count, direction));
      setScrollRequest((value) => value + 1);
    },
    [count],
  );
  const close = useCallback(() => {
    setOpen(false);
    setQueryState("");
    setActive(0);
    clearPaint();
  }, []);
  return { open, query, active: shownActive, count, input, setQuery, step, close };
}

export function ConversationFindBar({ find }: { find: ConversationFind }) {
  if (!find.open) return null;
  const none = find.count === 0;
  return (
    <div className="conversation-find" role="search">
      <input
        ref={find.input}
        type="search"
        className="conversation-find-input"
        aria-label="Find in conversation"
        placeholder="Find in conversation"
        value={find.query}
        onChange={(event) => find.setQuery(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !event.nativeEvent.isComposing) {
            event.preventDefault();
            find.step(event.shiftKey ? -1 : 1);
          } else if (event.key === "Escape") {
            event.preventDefault();
            event.stopPropagation();
            find.close();
          }
        }}
      />
      <span className="conversation-find-count" aria-live="polite">
        {findCounterText(find.query, find.active, find.count)}
      </span>
      <button type="button" className="conversation-find-step" aria-label="Previous match" title="Previous match" disabled={none} onClick={() => find.step(-1)}>
        ↑
      </button>
      <button type="button" className="conversation-find-step" aria-label="Next match" title="Next match" disabled={none} onClick={() => find.step(1)}>
        ↓
      </button>
      <button type="button" className="conversation-find-close" aria-label="Close find" title="Close find" onClick={find.close}>
        ×
      </button>
    </div>
  );
}
