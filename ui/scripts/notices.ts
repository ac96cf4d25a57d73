// Builds the two notices files from the interface's production packages: their licences and
// notice texts, each distinct text stored once under its SHA-256.
import { createHash } from "node:crypto";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import type { Plugin } from "vite";
import type { BundledAsset } from "./terminalFont";

interface NoticePackage {
  name: string;
  version: string;
  license: string;
  ecosystem: string;
  source: string;
  primary: boolean;
  notices: { file: string; sha256: string }[];
  assets?: { file: string; sha256: string }[];
}

export interface Notices {
  schemaVersion: 1;
  scope: string;
  packages: NoticePackage[];
  texts: Record<string, string>;
  missing: string[];
}

const NOTICE_FILE = /^(licen[cs]e|copying|notice)(\.(md|txt))?$/i;

function sha256(text: string | Buffer): string {
  return createHash("sha256").update(text).digest("hex");
}

interface Manifest {
  version: string;
  license?: string;
  repository?: string | { url?: string };
  homepage?: string;
  dependencies?: Record<string, string>;
}

const readManifest = (folder: string): Manifest => JSON.parse(readFileSync(join(folder, "package.json"), "utf8")) as Manifest;

function sourceOf(manifest: Manifest): string {
  const repository = typeof manifest.repository === "string" ? manifest.repository : manifest.repository?.url;
  return (repository ?? manifest.homepage ?? "").replace(/^git\+/, "");
}

export function collectNotices(root: string, bundled: readonly BundledAsset[] = []): Notices {
  const own = readManifest(root);
  const primary = new Set(Object.keys(own.dependencies ?? {}));
  const seen = new Map<string, NoticePackage>();
  const texts: Record<string, string> = {};
  const missing: string[] = [];
  const queue = [...primary];
  while (queue.length > 0) {
    const name = queue.shift()!;
    if (seen.has(name)) continue;
    const folder = join(root, "node_modules", name);
    const manifest = readManifest(folder);
    const notices = readdirSync(folder)
      .filter((file) => NOTICE_FILE.test(file))
      .sort()
      .map((file) => {
        const text = readFileSync(join(folder, file), "utf8");
        const digest = sha256(text);
        texts[digest] = text;
        return { file, sha256: digest };
      });
    if (notices.length === 0) missing.push(name);
    seen.set(name, {
      name,
      version: manifest.version,
      license: manifest.license ?? "See notices",
      ecosystem: "npm",
      source: sourceOf(manifest),
      primary: primary.has(name),
      notices,
    });
    for (const dependency of Object.keys(manifest.dependencies ?? {})) {
      if (existsSync(join(root, "node_modules", dependency))) queue.push(dependency);
    }
  }
  for (const asset of bundled) {
    const digest = sha256(asset.notice);
    texts[digest] = asset.notice;
    seen.set(asset.name, {
      name: asset.name,
      version: asset.version,
      license: asset.license,
      ecosystem: "bundled",
      source: asset.source,
      primary: true,
      notices: [{ file: asset.noticeFile, sha256: digest }],
      assets: [{ file: asset.file, sha256: sha256(asset.bytes) }],
    });
  }
  const packages = [...seen.values()].sort((a, b) => a.name.localeCompare(b.name));
  return {
    schemaVersion: 1,
    scope: "The interface's production packages and the files it bundles, shipped inside the application.",
    packages,
    texts,
    missing,
  };
}

export function noticesText(notices: Notices): string {
  const rule = "=".repeat(72);
  const lines = [
    "Vellumark — third-party licenses and notices",
    "",
    "The sources of these components are at the addresses given below. These notices license the components only, not Vellumark's own source.",
    "",
  ];
  for (const item of notices.packages) {
    lines.push(
      `${item.name} ${item.version}`,
      `License: ${item.license}`,
      `Source: ${item.source}`,
      `Notice texts: ${item.notices.map((notice) => notice.sha256).join(", ")}`,
      "",
    );
  }
  for (const [digest, text] of Object.entries(notices.texts)) {
    lines.push(rule, `Notice text ${digest}`, rule, text.trimEnd(), "");
  }
  return lines.join("\n");
}

export function noticesPlugin(root: string, bundled: () => readonly BundledAsset[] = () => []): Plugin {
  return {
    name: "vellumark-notices",
    apply: "build",
    generateBundle() {
      const notices = collectNotices(root, bundled());
      this.emitFile({ type: "asset", fileName: "third-party-notices.json", source: `${JSON.stringify(notices, null, 2)}\n` });
      this.emitFile({ type: "asset", fileName: "THIRD_PARTY_NOTICES.txt", source: noticesText(notices) });
    },
  };
}
