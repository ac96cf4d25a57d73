// The "/" menu's state for a composer: open while the text before the cursor is a slash query
// (and the user has not closed it for this query), its items from the provider, the active row,
// and the keys it takes from the text area. The provider says what is listed and what choosing does.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from "react";
import { movedSelection, replaceSlashQuery, slashQuery, type SlashItem, type SlashListing, type SlashQuery } from "./slashItems";

export interface SlashMenuSource {
  /** Prefixes after which the query may hold blanks ("mcp " for Claude). */
  spacedPrefixes?: readonly string[];
  /** What the menu lists for a query, whether it still loads, and its text while it lists nothing. */
  listing(query: string): SlashListing;
  /** The first time the menu opens: the provider loads its local commands. */
  onFirstOpen?(): void;
  /**
   * The user chose an item for the typed query: answers the text that takes the query's place
   * ("" removes it), or null to leave the text alone.
   */
  choose(item: SlashItem, typed: SlashQuery): string | null;
}

export interface SlashMenuState {
  open: boolean;
  items: SlashItem[];
  active: number;
  loading: boolean;
  emptyText: string;
  /** Where the cursor stands; the text area reports it on every change and selection. */
  setCursor(cursor: number): void;
  /** Takes the menu's keys (arrows, Enter, Tab, Escape); answers whether it took this one. */
  onKeyDown(event: KeyboardEvent<HTMLTextAreaElement>): boolean;
  choose(item: SlashItem): void;
  setActive(index: number): void;
  close(): void;
}

/** `onText` receives the composer's new text and where its cursor goes after a choice. */
export function useSlashMenu(text: string, source: SlashMenuSource, onText: (text: string, cursor: number) => void): SlashMenuState {
  const [cursor, setCursor] = useState(text.length);
  const [active, setActive] = useState(0);
  const [closedFor, setClosedFor] = useState<string | null>(null);
  const opened = useRef(false);
  const typed = slashQuery(text, Math.min(cursor, text.length), source.spacedPrefixes);
  const key = typed ? text.slice(0, typed.end) : null;
  const open = typed !== null && key !== closedFor;
  const listing: SlashListing = open && typed ? source.listing(typed.query) : { items: [], loading: false, emptyText: "" };
  const { items } = listing;
  const { onFirstOpen } = source;

  useEffect(() => {
    if (!open || opened.current) return;
    opened.current = true;
    onFirstOpen?.();
  }, [open, onFirstOpen]);
  useEffect(() => setActive(0), [key]);

  const close = useCallback(() => setClosedFor(key), [key]);
  const choose = (item: SlashItem) => {
    if (!typed) return;
    setClosedFor(null);
    const replacement = source.choose(item, typed);
    if (replacement === null) return;
    const next = replaceSlashQuery(text, typed, replacement);
    setCursor(next.cursor);
    onText(next.text, next.cursor);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>): boolean => {
    if (!open || event.nativeEvent.isComposing) return false;
    const shown = Math.min(active, Math.max(0, items.length - 1));
    switch (event.key) {
      case "ArrowDown":
      case "ArrowUp":
        if (items.length === 0) return false;
        event.preventDefault();
        setActive(movedSelection(shown, items.length, event.key === "ArrowDown" ? 1 : -1));
        return true;
      case "Enter":
      case "Tab":
        if (event.shiftKey || items.length === 0) return false;
        event.preventDefault();
        choose(items[shown]);
        return true;
      case "Escape":
        event.preventDefault();
        close();
        return true;
      default:
        return false;
    }
  };
  return { open, items, active: Math.min(active, Math.max(0, items.length - 1)), loading: listing.loading, emptyText: listing.emptyText, setCursor, onKeyDown, choose, setActive, close };
}
