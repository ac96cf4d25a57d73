// "Steer agent" on the diff: a right-click on text selected in the open diff offers to hand the
// selection to the repository's agent with a note; the agent column opens on its conversation.
import { useCallback, useState, type ReactNode } from "react";
import { CommentPopover } from "../../agents/conversation/CommentPopover";
import { SelectionMenuBox } from "../../agents/conversation/SelectionMenu";
import { useAgentRequests } from "../../agents/requests/AgentRequestsProvider";
import { selectionKind, selectionLine, type SelectedRow } from "./diffSelection";
import "./diffAgentMenu.css";

export const STEER_AGENT_LABEL = "Steer agent";
export const STEER_NOTE_PLACEHOLDER = "Please explain this selection and identify any risks.";

const LINE_KINDS = ["addition", "deletion", "context", "hunk"];

function selectedRows(range: Range, root: Element, split: boolean): SelectedRow[] {
  return Array.from(root.querySelectorAll(".patch-line"))
    .filter((row) => range.intersectsNode(row))
    .map((row) => {
      const kind = LINE_KINDS.find((name) => row.classList.contains(name)) ?? "context";
      const code = row.querySelector(".patch-code:not(.empty)")?.textContent ?? "";
      const newLine = Number.parseInt((row as HTMLElement).dataset.newLine ?? "", 10);
      return { kind, newLine: Number.isFinite(newLine) ? newLine : null, text: split || kind === "hunk" ? code : code.slice(1) };
    });
}

interface Steer {
  at: { x: number; y: number };
  selection: string;
  rows: SelectedRow[];
}

export function DiffAgentMenu({ repositoryPath, file, children }: { repositoryPath: string; file: string; children: ReactNode }) {
  const requests = useAgentRequests();
  const [menu, setMenu] = useState<Steer | null>(null);
  const [steer, setSteer] = useState<Steer | null>(null);
  const closeMenu = useCallback(() => setMenu(null), []);
  const closeSteer = useCallback(() => setSteer(null), []);
  const available = requests?.workspace.presentation.available === true;
  return (
    <div
      className="diff-agent-menu-area"
      onContextMenu={(event) => {
        const root = event.currentTarget.querySelector(".diff-scroll");
        const selection = window.getSelection();
        if (!available || !root || !selection || selection.rangeCount === 0 || selection.isCollapsed) return;
        const range = selection.getRangeAt(0);
        if (!root.contains(range.commonAncestorContainer)) return;
        event.preventDefault();
        setMenu({ at: { x: event.clientX, y: event.clientY }, selection: range.toString(), rows: selectedRows(range, root, root.classList.contains("split")) });
      }}
    >
      {children}
      {menu && (
        <SelectionMenuBox at={menu.at} onClose={closeMenu}>
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              closeMenu();
              setSteer(menu);
            }}
          >
            {STEER_AGENT_LABEL}
          </button>
        </SelectionMenuBox>
      )}
      {steer && requests && (
        <CommentPopover
          title={STEER_AGENT_LABEL}
          buttonLabel="Send"
          placeholder={STEER_NOTE_PLACEHOLDER}
          contextLine={file}
          at={steer.at}
          optional
          onSubmit={(note) =>
            void requests.sendSelectedDiff({ repositoryPath, file, selection: steer.selection, note, changeKind: selectionKind(steer.rows), ...selectionLine(steer.rows) })
          }
          onClose={closeSteer}
        />
      )}
    </div>
  );
}
