// The settings screen: a section list on the left, the chosen section on the right.
import { Modal } from "../common/Modal";
import type { SettingsSection } from "../shell/transientUi";
import { DeveloperSection } from "./DeveloperSection";
import { GeneralSection } from "./GeneralSection";
import { ReviewSection } from "./ReviewSection";
import { GitHubSshSettings } from "./ssh/GitHubSshSettings";
import { useAppSettingsContext } from "../shell/AppSettingsProvider";
import { UnavailableSection } from "./SettingsRow";
import { ToolCompatibilitySettings } from "./ToolCompatibilitySettings";
import { IdeCommandField } from "./IdeCommandField";
import { TerminalShellField } from "./TerminalShellField";
import "./settings.css";

const SECTIONS: { id: SettingsSection; label: string }[] = [
  { id: "general", label: "General" },
  { id: "tools", label: "Tools" },
  { id: "ssh", label: "SSH" },
  { id: "review", label: "Review" },
  { id: "developer", label: "Developer" },
  { id: "feedback", label: "Feedback" },
];

function ToolsSection() {
  const { aiSettings, setAiSettings, externalIdePath, setExternalIdePath, terminalShellPath, setTerminalShellPath } = useAppSettingsContext();
  return (
    <ToolCompatibilitySettings aiSettings={aiSettings} setAiSettings={setAiSettings}>
      <div className="local-tool-settings">
        <IdeCommandField stored={externalIdePath} onStore={setExternalIdePath} />
        <TerminalShellField stored={terminalShellPath} onStore={setTerminalShellPath} />
      </div>
    </ToolCompatibilitySettings>
  );
}

function SectionBody({ section }: { section: SettingsSection }) {
  switch (section) {
    case "general":
      return <GeneralSection />;
    case "review":
      return <ReviewSection />;
    case "developer":
      return <DeveloperSection />;
    case "tools":
      return <ToolsSection />;
    case "ssh":
      return <GitHubSshSettings form="standalone" />;
    case "feedback":
      return <UnavailableSection text="Sending feedback is not available in this build." />;
  }
}

export function SettingsPopover({
  section,
  onSection,
  onClose,
}: {
  section: SettingsSection;
  onSection: (section: SettingsSection) => void;
  onClose: () => void;
}) {
  return (
    <Modal title="Settings" closeLabel="Close settings" onClose={onClose} className="settings-popover" placement="below-titlebar">
      <div className="settings-body">
        <nav className="settings-sections" aria-label="Settings sections">
          {SECTIONS.map((entry) => (
            <button
              key={entry.id}
              type="button"
              className={entry.id === section ? "active" : undefined}
              aria-current={entry.id === section ? "page" : undefined}
              onClick={() => onSection(entry.id)}
            >
              {entry.label}
            </button>
          ))}
        </nav>
        <div className="settings-content" data-section={section}>
          <SectionBody section={section} />
        </div>
      </div>
    </Modal>
  );
}
