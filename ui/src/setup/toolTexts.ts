// The fixed texts and verdict rules of the setup and "Tools" screens.
import type { CapabilitySupport, ToolCompatibility } from "../ipc/generated/commandResults";

export type ToolId = "git" | "gh" | "claude" | "codex";
export type Tone = CapabilitySupport;

export const SETUP_TOOLS: ToolId[] = ["git", "gh", "claude", "codex"];

export const toolNames: Record<ToolId, string> = {
  git: "Git",
  gh: "GitHub CLI",
  claude: "Claude Code",
  codex: "Codex",
};

export const settingsToolNames: Record<ToolId, string> = {
  git: "Git",
  gh: "GitHub CLI (`gh`)",
  claude: "Claude Code",
  codex: "Codex",
};

export const GITHUB_HOST = "github.com";

export const installUrls: Record<ToolId, string> = {
  git: "https://git-scm.com/downloads",
  gh: "https://cli.github.com/",
  claude: "https://docs.anthropic.com/en/docs/claude-code/setup",
  codex: "https://developers.openai.com/codex/cli",
};

const GH_LOGIN = `gh auth login --hostname ${GITHUB_HOST}`;
const CLAUDE_PS1 = "https://claude.ai/install.ps1";
const CLAUDE_SH = "https://claude.ai/install.sh";

// One instruction a line, by tool and by the platform's os from runtime_platform.
export function installInstructions(tool: ToolId, os: string | null): string[] {
  const windows = os === "windows";
  const darwin = os === "darwin";
  switch (tool) {
    case "git":
      if (windows) return ["PowerShell: winget install --id Git.Git -e"];
      if (darwin) return ["Terminal: xcode-select --install", "Or, with Homebrew: brew install git"];
      return ["Debian/Ubuntu: sudo apt install git", "Fedora: sudo dnf install git", "Arch: sudo pacman -S git"];
    case "gh":
      if (windows) return ["PowerShell: winget install --id GitHub.cli --source winget", `Then: ${GH_LOGIN}`];
      if (darwin) return ["With Homebrew: brew install gh", `Then: ${GH_LOGIN}`];
      return ["Follow the official Linux installation instructions for your distribution, then run:", GH_LOGIN];
    case "codex":
      return [
        "With Node.js and npm installed:",
        "npm install -g @openai/codex",
        "Then run codex to sign in. Official instructions also cover native installers.",
      ];
    case "claude":
      if (windows) return [`In PowerShell: irm ${CLAUDE_PS1} | iex`, "Then run claude to sign in."];
      return [`In Terminal: curl -fsSL ${CLAUDE_SH} | bash`, "Then run claude to sign in."];
  }
}

export interface Summary {
  text: string;
  tone: Tone;
}

// The status of a settings card: the first rule that applies.
export function summaryStatus(
  tool: ToolId,
  report: ToolCompatibility | undefined,
  agentEnabled: boolean,
  sectionError: string | null,
): Summary {
  if ((tool === "claude" || tool === "codex") && !agentEnabled) return { text: "Off", tone: "disabled" };
  if (!report) return sectionError ? { text: "Check failed", tone: "unsupported" } : { text: "Checking…", tone: "unverified" };
  if (report.status === "disabled") return { text: "Off", tone: "disabled" };
  if (report.status === "missing") return { text: "Not found", tone: "unsupported" };
  if (report.status === "version_unavailable") return { text: "Version unknown", tone: "unverified" };
  const statuses = report.capabilities.map((capability) => capability.status);
  if (statuses.some((status) => status === "unsupported" || status === "missing")) {
    return { text: "Needs attention", tone: "unsupported" };
  }
  const supported = (id: string) => report.capabilities.some((c) => c.id === id && c.status === "supported");
  if (tool === "git" && supported("git_repository_inspection")) return { text: "Available", tone: "supported" };
  if (tool === "gh" && statuses.includes("supported")) return { text: "Available", tone: "supported" };
  if (statuses.includes("unverified")) return { text: "Not verified", tone: "unverified" };
  return { text: "Available", tone: "supported" };
}

// The text of one capability's status.
export function capabilityLabel(id: string, status: CapabilitySupport): string {
  if (status === "supported" && (id === "codex_handshake" || id === "claude_handshake")) return "Handshake passed";
  switch (status) {
    case "supported":
      return "Available";
    case "unsupported":
    case "missing":
      return "Unavailable";
    case "disabled":
      return "Off";
    case "unverified":
      return "Not verified";
  }
}

// The status of a setup card's heading.
// A row of the settings' tools whose typed path was refused, whatever its report says.
export const REFUSED_PATH_SUMMARY: Summary = { text: "Needs attention", tone: "unsupported" };

// A path the user typed and the setup refused outranks the report: the card must not read
// "Detected" beside a field whose path is not in use.
export function setupCardStatus(report: ToolCompatibility | undefined, pathRefused = false): Summary {
  if (pathRefused) return { text: "Needs attention", tone: "unverified" };
  if (report?.status === "detected") return { text: "Detected", tone: "supported" };
  if (report?.status === "disabled") return { text: "Off", tone: "unverified" };
  if (report?.status === "version_unavailable") return { text: "Needs attention", tone: "unverified" };
  return { text: "Not found", tone: "unverified" };
}

// Whether a git report lets the window stop showing "Git could not be started".
export function gitUsable(report: ToolCompatibility | undefined): boolean {
  return (
    report?.status === "detected" &&
    !report.capabilities.some((c) => c.id === "git_repository_inspection" && c.status === "unsupported")
  );
}

// GitHub CLI availability as a report tells it.
export function ghAvailableIn(reports: ToolCompatibility[]): boolean | undefined {
  const gh = reports.find((report) => report.tool === "gh");
  if (!gh) return undefined;
  return gh.status !== "missing" && gh.path !== null;
}

// Numbered requests where only the newest may apply its answer.
export interface RequestCounter {
  next: () => number;
  isNewest: (request: number) => boolean;
  invalidate: () => void;
}

export function createRequestCounter(): RequestCounter {
  let newest = 0;
  return {
    next: () => ++newest,
    isNewest: (request) => request === newest,
    invalidate: () => {
      newest += 1;
    },
  };
}

export function browserFailure(url: string): string {
  return `Could not open your browser. Open ${url} manually.`;
}
