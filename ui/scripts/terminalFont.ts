// The terminal's face ships inside the application: Debian's Fira Code (fonts-firacode), copied
// into the build as "/fonts/FiraCode-Regular.ttf" and named "Vellumark Terminal" by the style
// sheet. The package's copyright file is its notice.
import { readFileSync } from "node:fs";
import { gunzipSync } from "node:zlib";
import type { Plugin } from "vite";

export const TERMINAL_FONT_SOURCE = "/usr/share/fonts/truetype/firacode/FiraCode-Regular.ttf";
export const TERMINAL_FONT_NOTICE = "/usr/share/doc/fonts-firacode/copyright";
export const TERMINAL_FONT_FILE = "fonts/FiraCode-Regular.ttf";

export interface BundledAsset {
  name: string;
  version: string;
  license: string;
  source: string;
  file: string;
  bytes: Buffer;
  noticeFile: string;
  notice: string;
}

function debianVersion(): string {
  try {
    const changelog = readFileSync("/usr/share/doc/fonts-firacode/changelog.Debian.gz");
    const text = gunzipSync(changelog).toString("utf8");
    return /\(([^)]+)\)/.exec(text)?.[1] ?? "unknown";
  } catch {
    return "unknown";
  }
}

export function terminalFontAsset(): BundledAsset {
  return {
    name: "fonts-firacode",
    version: debianVersion(),
    license: "OFL-1.1",
    source: "https://github.com/tonsky/FiraCode",
    file: TERMINAL_FONT_FILE,
    bytes: readFileSync(TERMINAL_FONT_SOURCE),
    noticeFile: TERMINAL_FONT_NOTICE,
    notice: readFileSync(TERMINAL_FONT_NOTICE, "utf8"),
  };
}



export function terminalFontPlugin(): Plugin {
  return {
    name: "vellumark-terminal-font",
    apply: "build",
    generateBundle() {
      this.emitFile({ type: "asset", fileName: TERMINAL_FONT_FILE, source: terminalFontAsset().bytes });
    },
  };
}
