// The settings screen: a section list on the left, the chosen section on the right.
import { useState } from "react";
import { FeedbackForm } from "../about/FeedbackForm";
import type { RepositoryState } from "../about/feedback";
import { ThirdPartyNotices } from "../about/ThirdPartyNotices";
import { Modal } from "../common/Modal";
import { useAppUpdaterContext } from "../updates/AppUpdaterProvider";
import type { SettingsSection } from "../shell/transientUi";
import { DeveloperSection } from "./DeveloperSection";
import { GeneralSection } from "./GeneralSection";
import { ReviewSection } from "./ReviewSection";
import { GitHubSshSettings } from "./ssh/GitHubSshSettings";
import { useAppSettingsContext } from "../shell/AppSettingsProvider";
import { ToolCompatibilitySettings } from "./ToolCompatibilitySettings";
import { IdeCommandField } from "./IdeCommandField";
import { ideCommandStored } from "./ideCommandRequest";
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
        <IdeCommandField
          stored={externalIdePath}
          onStore={(value) => {
            setExternalIdePath(value);
            ideCommandStored(value);
          }}
        />
        <TerminalShellField stored={terminalShellPath} onStore={setTerminalShellPath} />
      </div>
      <ThirdPartyNotices />
    </ToolCompatibilitySettings>
  );
}

function FeedbackSection({ repositoryState }: { repositoryState: RepositoryState }) {
  const { updater } = useAppUpdaterContext();
  return <FeedbackForm installId={updater.installId} repositoryState={repositoryState} />;
}

function SectionBody({ section, repositoryState }: { section: SettingsSection; repositoryState: RepositoryState }) {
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
      return <FeedbackSection repositoryState={repositoryState} />;
  }
}

export function SettingsPopover({
  section,
  repositoryOpen,
  onSection,
  onClose,
}: {
  section: SettingsSection;
  // Whether a repository was active when the screen opened: the feedback form reports it.
  repositoryOpen: boolean;
  onSection: (section: SettingsSection) => void;
  onClose: () => void;
}) {
  const [repositoryState] = useState<RepositoryState>(() => (repositoryOpen ? "repository-open" : null));
  return (
    <Modal title="Settings" closeLabel="Close settings" onClose={onClose} className="settings-popover">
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
          <SectionBody section={section} repositoryState={repositoryState} />
        </div>
      </div>
    </Modal>
  );
}
