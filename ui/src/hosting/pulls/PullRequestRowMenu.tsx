// The menu a right click on a pull request's row opens.
import type { ReactNode } from "react";
import { FloatingMenu } from "../../common/FloatingMenu";
import { copyLink, openOnGitHub } from "../HostingSections";
import type { PullRequestListItem } from "./pullRequestRecords";

export function RowMenu({ menu, onClose, onDetails }: { menu: { x: number; y: number; item: PullRequestListItem }; onClose(): void; onDetails(item: PullRequestListItem): void }) {
  const items: [string, () => void][] = [
    ["View pull request details", () => onDetails(menu.item)],
    ["Open on GitHub", () => openOnGitHub(menu.item.url)],
    ["Copy GitHub link", () => copyLink(menu.item.url)],
  ];
  return (
    <HostingMenu x={menu.x} y={menu.y} onClose={onClose}>
      {items.map(([label, run]) => (
        <button
          key={label}
          type="button"
          role="menuitem"
          onClick={() => {
            onClose();
            run();
          }}
        >
          {label}
        </button>
      ))}
    </HostingMenu>
  );
}

function HostingMenu({ x, y, onClose, children }: { x: number; y: number; onClose(): void; children: ReactNode }) {
  return (
    <FloatingMenu className="hosting-menu" style={{ left: x, top: y }} onDismiss={onClose} focus="first">
      {children}
    </FloatingMenu>
  );
}
