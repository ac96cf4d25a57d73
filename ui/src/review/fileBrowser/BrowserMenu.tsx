// The menu of a file browser row, or of the list itself.
import { FloatingMenu } from "../../common/FloatingMenu";
import { menuPosition } from "../fileMenu";
import { browserMenuEntries, type BrowserMenuAction, type BrowserMenuTarget } from "./browserMenu";

export interface OpenMenu {
  target: BrowserMenuTarget;
  x: number;
  y: number;
}

export function BrowserMenu({ menu, onAction, onDismiss }: { menu: OpenMenu; onAction(action: BrowserMenuAction): void; onDismiss(): void }) {
  const position = menuPosition({ x: menu.x, y: menu.y }, { width: window.innerWidth, height: window.innerHeight });
  return (
    <FloatingMenu className="draft-file-menu" style={{ position: "fixed", ...position }} label={menu.target.path || "Repository files"} onDismiss={onDismiss} focus="first">
      {browserMenuEntries(menu.target).map((entry) => (
        <button key={entry.action} type="button" role="menuitem" onClick={() => onAction(entry.action)}>
          {entry.label}
        </button>
      ))}
    </FloatingMenu>
  );
}
