// The right-click menu of a draft file or folder.
import { FloatingMenu } from "../common/FloatingMenu";
import { fileMenuEntries, menuPosition, type FileMenuAction, type FileMenuTarget } from "./fileMenu";

interface Props {
  target: FileMenuTarget;
  x: number;
  y: number;
  pending: boolean;
  canShowInTree?: boolean;
  onAction(action: FileMenuAction): void;
  onDismiss(): void;
}

export function FileContextMenu({ target, x, y, pending, canShowInTree = false, onAction, onDismiss }: Props) {
  const position = menuPosition({ x, y }, { width: window.innerWidth, height: window.innerHeight });
  return (
    <FloatingMenu className="draft-file-menu" style={{ position: "fixed", ...position }} label={target.kind === "file" ? target.file.path : target.path} onDismiss={onDismiss} focus="first">
      {fileMenuEntries(target, pending, canShowInTree).map((entry) => (
        <button key={entry.label} type="button" role="menuitem" disabled={!entry.enabled} onClick={() => onAction(entry.action)}>
          {entry.label}
        </button>
      ))}
    </FloatingMenu>
  );
}
