// Builds the two notices files from the interface's production packages, the files it bundles and
// the native program's libraries: their licences and notice texts, each distinct text stored once
// under its SHA-256.
import { createHash } from "node:crypto";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { basename, dirname, join, resolve } from "node:path";
import type { Plugin } from "vite";
import type { SystemLibrary } from "./backendLibraries";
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

// The address a reader can open: npm's repository forms ("git+https://…", "git://…",
// "git+ssh://git@host/…", "github:owner/name", "owner/name") become the project's web page.
export function sourceAddress(repository: string): string {
  const text = repository.trim();
  const shorthand = /^(?:(github|gitlab|bitbucket):)?([\w.-]+\/[\w.-]+)$/.exec(text);
  if (shorthand) {
    const host = { github: "github.com", gitlab: "gitlab.com", bitbucket: "bitbucket.org" }[shorthand[1] ?? "github"]!;
    return `https://${host}/${shorthand[2].replace(/\.git$/, "")}`;
  }
  const web = text
    .replace(/^git\+/, "")
    .replace(/^ssh:\/\/git@/, "https://")
    .replace(/^git:\/\//, "https://")
    .replace(/^git@([^:]+):/, "https://$1/");
  return /^https?:\/\//i.test(web) ? web.replace(/\.git$/, "") : web;
}

function sourceOf(manifest: Manifest): string {
  const repository = typeof manifest.repository === "string" ? manifest.repository : manifest.repository?.url;
  return sourceAddress(repository ?? manifest.homepage ?? "");
}

// A dependency resolves as Node does: the nearest node_modules folder that holds it, from the
// depending package's own folder up to the root.
function dependencyFolder(root: string, from: string, name: string): string | null {
  let folder = from;
  for (;;) {
    const candidate = join(folder, "node_modules", name);
    if (existsSync(join(candidate, "package.json"))) return candidate;
    if (resolve(folder) === resolve(root)) return null;
    const parent = dirname(folder);
    // From "…/node_modules/pkg" or "…/node_modules/@scope/pkg" up to the folder that holds that node_modules.
    const up = basename(parent) === "node_modules" ? dirname(parent) : basename(dirname(parent)) === "node_modules" ? dirname(dirname(parent)) : parent;
    if (up === folder) return null;
    folder = up;
  }
}

function readNoticeTexts(folder: string, texts: Record<string, string>): { file: string; sha256: string }[] {
  return readdirSync(folder)
    .filter((file) => NOTICE_FILE.test(file))
    .sort()
    .map((file) => {
      const text = readFileSync(join(folder, file), "utf8");
      const digest = sha256(text);
      texts[digest] = text;
      return { file, sha256: digest };
    });
}

export function collectNotices(
  root: string,
  bundled: readonly BundledAsset[] = [],
  libraries: readonly SystemLibrary[] = [],
): Notices {
  const own = readManifest(root);
  const primary = new Set(Object.keys(own.dependencies ?? {}));
  // Keyed by folder: two versions of one package are two entries.
  const seen = new Map<string, NoticePackage>();
  const texts: Record<string, string> = {};
  const missing: string[] = [];
  const queue = [...primary].map((name) => ({ name, from: root }));
  while (queue.length > 0) {
    const { name, from } = queue.shift()!;
    const folder = dependencyFolder(root, from, name);
    if (folder === null || seen.has(folder)) continue;
    const manifest = readManifest(folder);
    const notices = readNoticeTexts(folder, texts);
    if (notices.length === 0) missing.push(name);
    seen.set(folder, {
      name,
      version: manifest.version,
      license: manifest.license ?? "See notices",
      ecosystem: "npm",
      source: sourceOf(manifest),
      primary: from === root && primary.has(name),
      notices,
    });
    for (const dependency of Object.keys(manifest.dependencies ?? {})) queue.push({ name: dependency, from: folder });
  }
  for (const asset of bundled) {
    const digest = sha256(asset.notice);
    texts[digest] = asset.notice;
    seen.set(`bundled:${asset.name}`, {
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
  for (const library of libraries) {
    const notices: { file: string; sha256: string }[] = [];
    if (library.notice === null) missing.push(library.name);
    else {
      const digest = sha256(library.notice);
      texts[digest] = library.notice;
      notices.push({ file: library.noticeFile, sha256: digest });
    }
    seen.set(`debian:${library.name}`, {
      name: library.name,
      version: library.version,
      license: library.license,
      ecosystem: "debian",
      source: library.source,
      primary: true,
      notices,
    });
  }
  const packages = [...seen.values()].sort((a, b) => a.name.localeCompare(b.name) || a.version.localeCompare(b.version));
  return {
    schemaVersion: 1,
    scope: "The interface's production packages, the files it bundles and the native program's libraries, shipped with the application.",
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

export function noticesPlugin(
  root: string,
  bundled: () => readonly BundledAsset[] = () => [],
  libraries: () => readonly SystemLibrary[] = () => [],
): Plugin {
  return {
    name: "vellumark-notices",
    apply: "build",
    generateBundle() {
      const notices = collectNotices(root, bundled(), libraries());
      this.emitFile({ type: "asset", fileName: "third-party-notices.json", source: `${JSON.stringify(notices, null, 2)}\n` });
      this.emitFile({ type: "asset", fileName: "THIRD_PARTY_NOTICES.txt", source: noticesText(notices) });
    },
  };
}
