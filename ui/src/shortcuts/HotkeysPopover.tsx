// The shortcuts popover: every fixed shortcut by section, as label and chords.
import { Modal } from "../common/Modal";
import { useRecomposition } from "../recompose/recomposeController";
import { shownSections } from "./shortcutTable";
import "./hotkeys.css";

export function HotkeysPopover({ macOS, agentAvailable = false, onClose }: { macOS: boolean; agentAvailable?: boolean; onClose: () => void }) {
  const recomposing = useRecomposition().session !== null;
  return (
    <Modal title="Shortcuts" closeLabel="Close shortcuts" onClose={onClose} className="hotkeys-popover" placement="below-titlebar">
      <div className="hotkeys-body">
        {shownSections(macOS, agentAvailable, recomposing).map((section) => (
          <section key={section.title} className="hotkeys-section" aria-label={section.title}>
            <h3>{section.title}</h3>
            <dl>
              {section.rows.map((row) => (
                <div key={row.label} className="hotkeys-row">
                  <dt>{row.label}</dt>
                  <dd>
                    <kbd>{row.chords}</kbd>
                  </dd>
                </div>
              ))}
            </dl>
          </section>
        ))}
      </div>
    </Modal>
  );
}
