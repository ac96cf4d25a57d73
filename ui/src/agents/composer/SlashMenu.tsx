// The "/" menu above a composer: "/" + name, the group and the description of each item, the
// active one marked; the loading text or the provider's message while nothing is listed. A press
// outside closes it.
import { useRef } from "react";
import { useDismiss } from "../../common/useDismiss";
import { SLASH_LOADING_TEXT } from "./slashItems";
import type { SlashMenuState } from "./useSlashMenu";
import "./composer.css";

export function SlashMenu({ menu, label }: { menu: SlashMenuState; label: string }) {
  const list = useRef<HTMLDivElement>(null);
  useDismiss(list, menu.close, null, menu.open);
  if (!menu.open) return null;
  return (
    <div ref={list} className="slash-menu" role="listbox" aria-label={label}>
      {menu.items.length === 0 ? (
        <div className="slash-menu-empty">{menu.loading ? SLASH_LOADING_TEXT : menu.emptyText}</div>
      ) : (
        menu.items.map((item, index) => (
          <div
            key={item.id}
            role="option"
            aria-selected={index === menu.active}
            className={index === menu.active ? "slash-menu-item is-active" : "slash-menu-item"}
            onPointerDown={(event) => event.preventDefault()}
            onPointerEnter={() => menu.setActive(index)}
            onClick={() => menu.choose(item)}
          >
            <span className="slash-menu-name">/{item.name}</span>
            <span className="slash-menu-group">{item.group}</span>
            {item.description && <span className="slash-menu-description">{item.description}</span>}
          </div>
        ))
      )}
    </div>
  );
}
