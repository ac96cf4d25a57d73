import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { checkedNotices } from "../src/about/notices";
import { backendLibraries, BACKEND_LIBRARIES } from "./backendLibraries";
import { collectNotices, sourceAddress } from "./notices";
import { terminalFontAsset } from "./terminalFont";

const root = fileURLToPath(new URL("..", import.meta.url));

describe("the generated notices file", () => {
  const notices = collectNotices(root, [terminalFontAsset()], backendLibraries());

  it("passes the interface's own check", () => {
    expect(() => checkedNotices(JSON.parse(JSON.stringify(notices)))).not.toThrow();
  });

  it.each(["react", "marked", "dompurify", "mermaid", "re2js", "yaml", "@xterm/xterm", "@fontsource-variable/inter"])(
    "lists the interface package %s as a primary one",
    (name) => {
      expect(notices.packages.find((item) => item.name === name && item.ecosystem === "npm")?.primary).toBe(true);
    },
  );

  it("lists the packages the interface's packages pull in as supporting libraries", () => {
    for (const name of ["d3", "dayjs", "scheduler"]) {
      expect(notices.packages.find((item) => item.name === name)?.primary, name).toBe(false);
    }
  });

  it("lists the bundled terminal font and every backend library with a notice text", () => {
    expect(notices.packages.find((item) => item.name === "fonts-firacode")?.notices).toHaveLength(1);
    for (const row of BACKEND_LIBRARIES) {
      const item = notices.packages.find((entry) => entry.name === row.name && entry.ecosystem === "debian");
      expect(item?.notices, row.name).toHaveLength(1);
      expect(item?.version, row.name).not.toBe("unknown");
    }
  });

  it("leaves no npm package without a notice unnoticed", () => {
    const silent = notices.packages.filter((item) => item.ecosystem === "npm" && item.notices.length === 0).map((item) => item.name);
    expect(notices.missing).toEqual(expect.arrayContaining(silent));
  });
});

describe("collecting notices", () => {
  function fixture(): string {
    const folder = mkdtempSync(join(tmpdir(), "notices-"));
    const pkg = (at: string, manifest: object, licence?: string) => {
      mkdirSync(at, { recursive: true });
      writeFileSync(join(at, "package.json"), JSON.stringify(manifest));
      if (licence) writeFileSync(join(at, "LICENSE"), licence);
    };
    pkg(folder, { version: "0.0.0", dependencies: { app: "1" } });
    pkg(join(folder, "node_modules", "app"), { version: "1.0.0", license: "MIT", dependencies: { "@scope/util": "1", helper: "2" } }, "MIT text");
    pkg(join(folder, "node_modules", "@scope", "util"), { version: "1.1.0", license: "ISC", dependencies: { helper: "1" } }, "ISC text");
    // The app needs helper 2 (its own copy); the scoped package resolves helper 1 from the root.
    pkg(join(folder, "node_modules", "app", "node_modules", "helper"), { version: "2.0.0", license: "MIT" }, "MIT text");
    pkg(join(folder, "node_modules", "helper"), { version: "1.0.0", license: "Apache-2.0" });
    return folder;
  }

  it("resolves nested and scoped dependencies as Node does and keeps both versions of one package", () => {
    const notices = collectNotices(fixture());
    expect(notices.packages.map((item) => [item.name, item.version, item.primary])).toEqual([
      ["@scope/util", "1.1.0", false],
      ["app", "1.0.0", true],
      ["helper", "1.0.0", false],
      ["helper", "2.0.0", false],
    ]);
    expect(Object.keys(notices.texts)).toHaveLength(2);
    expect(notices.missing).toEqual(["helper"]);
  });

  it("lists a backend library whose copyright file is missing, without a notice", () => {
    const notices = collectNotices(fixture(), [], [{ name: "libexample", version: "1", license: "MIT", source: "https://example.org", noticeFile: "/nowhere", notice: null }]);
    expect(notices.packages.find((item) => item.name === "libexample")).toMatchObject({ ecosystem: "debian", notices: [] });
    expect(notices.missing).toContain("libexample");
    expect(() => checkedNotices(notices)).not.toThrow();
  });
});

describe("a component's source address", () => {
  it.each([
    ["git+https://github.com/facebook/react.git", "https://github.com/facebook/react"],
    ["git://github.com/cure53/DOMPurify.git", "https://github.com/cure53/DOMPurify"],
    ["git+ssh://git@github.com/markedjs/marked.git", "https://github.com/markedjs/marked"],
    ["git@gitlab.com:group/project.git", "https://gitlab.com/group/project"],
    ["github:eemeli/yaml", "https://github.com/eemeli/yaml"],
    ["gitlab:group/project", "https://gitlab.com/group/project"],
    ["mermaid-js/mermaid", "https://github.com/mermaid-js/mermaid"],
    ["https://example.org/project", "https://example.org/project"],
    ["", ""],
    ["svn://example.org/project", "svn://example.org/project"],
  ])("%s opens as %s", (repository, address) => {
    expect(sourceAddress(repository)).toBe(address);
  });

  it("every npm package of the notices file with a repository has a web address", () => {
    const notices = collectNotices(root);
    const odd = notices.packages.filter((item) => item.source && !/^https?:\/\//.test(item.source)).map((item) => `${item.name}: ${item.source}`);
    expect(odd).toEqual([]);
  });
});
