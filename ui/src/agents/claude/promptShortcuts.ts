// Ctrl/Cmd with a digit answers the request card in front: while any card with shortcuts is
// registered, one capturing key handler on the window runs before the page's own. Of the cards
// whose root is attached and not inside a hidden element, the highest priority wins
// (notifications 10 for the first, 9 for the others; cards in a conversation 0); its button
// whose key-shortcut attribute lists the key is clicked unless disabled, else the card's
// composer takes the focus. The key is consumed either way.
import { shortcutDigit } from "../requests/promptNotifications";

export const FIRST_NOTIFICATION_PRIORITY = 10;
export const NOTIFICATION_PRIORITY = 9;
export const CARD_PRIORITY = 0;

export interface ShortcutCard {
  root(): HTMLElement | null;
  priority: number;
  /** Without a button for the digit. */
  focusComposer?(): void;
}

/** Attached to the document and neither it nor an ancestor hidden or aria-hidden. */
export function isShown(element: HTMLElement): boolean {
  if (!element.isConnected) return false;
  for (let node: HTMLElement | null = element; node; node = node.parentElement) {
    if (node.hidden || node.getAttribute("aria-hidden") === "true") return false;
  }
  return true;
}

/** The card that takes the key: the highest priority among the shown ones, the earliest registered on a tie. */
export function frontCard(cards: readonly ShortcutCard[]): ShortcutCard | null {
  let front: ShortcutCard | null = null;
  for (const card of cards) {
    const root = card.root();
    if (!root || !isShown(root)) continue;
    if (!front || card.priority > front.priority) front = card;
  }
  return front;
}

type ShortcutKey = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey" | "preventDefault" | "stopPropagation">;

/** Handles one key press for the cards; true when it was taken. */
export function handleShortcutKey(event: ShortcutKey, cards: readonly ShortcutCard[]): boolean {
  const digit = shortcutDigit(event);
  if (digit === null) return false;
  const card = frontCard(cards);
  const root = card?.root();
  if (!card || !root) return false;
  event.preventDefault();
  event.stopPropagation();
  const token = `${event.metaKey ? "Meta" : "Control"}+${digit}`;
  const button = root.querySelector<HTMLButtonElement>(`button[aria-keyshortcuts~="${token}"]`);
  if (button) {
    if (!button.disabled) button.click();
  } else card.focusComposer?.();
  return true;
}

export class PromptShortcuts {
  private readonly cards: ShortcutCard[] = [];
  private detach: (() => void) | null = null;

  constructor(private readonly target: () => EventTarget | null) {}

  /** Adds a card; the returned function removes it. */
  register(card: ShortcutCard): () => void {
    this.cards.push(card);
    this.attach();
    return () => {
      const index = this.cards.indexOf(card);
      if (index >= 0) this.cards.splice(index, 1);
      if (this.cards.length === 0) this.release();
    };
  }

  private attach(): void {
    const target = this.target();
    if (this.detach || !target) return;
    const onKey = (event: Event) => void handleShortcutKey(event as KeyboardEvent, this.cards);
    target.addEventListener("keydown", onKey, true);
    this.detach = () => target.removeEventListener("keydown", onKey, true);
  }

  private release(): void {
    this.detach?.();
    this.detach = null;
  }
}

// The window's one handler: the column's notifications and the cards in conversations all
// register here, so the priorities alone decide which takes the key.
export const promptShortcuts = new PromptShortcuts(() => (typeof window === "undefined" ? null : window));
