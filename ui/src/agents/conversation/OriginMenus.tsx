// The origin controls of a conversation: on the start surface of a new tab the picker of where it
// starts (the empty origin or another open repository), in the line above a conversation with an
// id the origin's button (it shows that repository) and the menu that moves the conversation.
import { useContext, useEffect, useRef, useState, type ReactNode } from "react";
import {
  CHANGE_ORIGIN_LABEL,
  CHANGING_ORIGIN,
  ConversationOriginContext,
  EMPTY_ORIGIN_NAME,
  NO_OTHER_REPOSITORIES,
  NO_REPOSITORIES,
} from "./conversationOrigin";

// A button with a list under it; a press outside or Escape closes the list.
function MenuButton({ label, title, disabled, className, children }: { label: ReactNode; title: string; disabled?: boolean; className: string; children: (close: () => void) => ReactNode }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onPress = (event: PointerEvent) => {
      if (box.current && event.target instanceof Node && !box.current.contains(event.target)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      setOpen(false);
    };
    window.addEventListener("pointerdown", onPress, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("pointerdown", onPress, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [open]);
  useEffect(() => {
    if (disabled) setOpen(false);
  }, [disabled]);
  return (
    <div ref={box} className={`origin-menu ${className}`}>
      <button type="button" className="origin-menu-button" title={title} aria-label={title} aria-haspopup="menu" aria-expanded={open} disabled={disabled} onClick={() => setOpen(!open)}>
        {label}
      </button>
      {open && (
        <div className="origin-menu-list" role="menu" aria-label={title}>
          {children(() => setOpen(false))}
        </div>
      )}
    </div>
  );
}

/** The start surface's origin: a picker for a new tab, else the name. */
export function OriginPicker({ fallbackName }: { fallbackName: string }) {
  const origin = useContext(ConversationOriginContext);
  if (!origin?.convert) return <span className="agent-start-origin-name">{fallbackName}</span>;
  const { convert } = origin;
  const others = origin.choices.filter((choice) => !choice.current);
  return (
    <>
      <MenuButton className="origin-picker" title="Choose the conversation origin" disabled={origin.converting} label={origin.converting ? CHANGING_ORIGIN : origin.name}>
        {(close) => (
          <>
            <button
              type="button"
              role="menuitemradio"
              aria-checked={origin.emptyOrigin}
              disabled={origin.emptyOrigin}
              onClick={() => {
                close();
                convert({ emptyOrigin: true });
              }}
            >
              {EMPTY_ORIGIN_NAME}
            </button>
            {others.length === 0 ? (
              <p className="origin-menu-note">{NO_OTHER_REPOSITORIES}</p>
            ) : (
              others.map((choice) => (
                <button
                  key={choice.path}
                  type="button"
                  role="menuitemradio"
                  aria-checked={false}
                  title={choice.path}
                  onClick={() => {
                    close();
                    convert({ path: choice.path });
                  }}
                >
                  {choice.name}
                </button>
              ))
            )}
          </>
        )}
      </MenuButton>
      {origin.error && (
        <p className="agent-start-origin-error" role="alert">
          {origin.error}
        </p>
      )}
    </>
  );
}

/** The header line's origin: "Empty origin", or a button showing the repository and the menu that moves the conversation. */
export function ConversationOriginControls({ fallbackName, blocked }: { fallbackName: string; blocked: string | null }) {
  const origin = useContext(ConversationOriginContext);
  if (!origin) return <strong>{fallbackName}</strong>;
  const { move, showRepository, path } = origin;
  return (
    <>
      {origin.emptyOrigin || path === null || !showRepository ? (
        <strong>{origin.emptyOrigin ? EMPTY_ORIGIN_NAME : origin.name}</strong>
      ) : (
        <button type="button" className="agent-origin-repository" title={path} onClick={() => showRepository(path)}>
          {origin.name}
        </button>
      )}
      {move && (
        <MenuButton className="change-origin" title={blocked ?? CHANGE_ORIGIN_LABEL} disabled={blocked !== null} label="⌄">
          {(close) =>
            origin.choices.length === 0 ? (
              <p className="origin-menu-note">{NO_REPOSITORIES}</p>
            ) : (
              origin.choices.map((choice) => (
                <button
                  key={choice.path}
                  type="button"
                  role="menuitemradio"
                  aria-checked={choice.current}
                  disabled={choice.current}
                  title={choice.path}
                  onClick={() => {
                    close();
                    move(choice.path);
                  }}
                >
                  {choice.name}
                </button>
              ))
            )
          }
        </MenuButton>
      )}
    </>
  );
}
