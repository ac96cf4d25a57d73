// The libraries the native program links, as Debian ships them: each one's copyright file is its
// notice and the first entry of its Debian changelog its version. A build machine without the
// package's documentation still lists the library, with no notice text, and names it as missing.
import { existsSync, readFileSync } from "node:fs";
import { gunzipSync } from "node:zlib";

export interface SystemLibrary {
  name: string;
  version: string;
  license: string;
  source: string;
  // The copyright file read, and its text (null when the file is not on this machine).
  noticeFile: string;
  notice: string | null;
}

interface LibraryRow {
  name: string;
  // The Debian package whose documentation folder holds the copyright file.
  debian: string;
  license: string;
  source: string;
}

export const BACKEND_LIBRARIES: readonly LibraryRow[] = [
  { name: "libgit2", debian: "libgit2-1.5", license: "GPL-2.0-only WITH GCC-exception-2.0", source: "https://github.com/libgit2/libgit2" },
  { name: "libsodium", debian: "libsodium23", license: "ISC", source: "https://github.com/jedisct1/libsodium" },
  { name: "RE2", debian: "libre2-9", license: "BSD-3-Clause", source: "https://github.com/google/re2" },
  { name: "Brotli", debian: "libbrotli1", license: "MIT", source: "https://github.com/google/brotli" },
  { name: "{fmt}", debian: "libfmt-dev", license: "MIT", source: "https://github.com/fmtlib/fmt" },
  { name: "JSON for Modern C++", debian: "nlohmann-json3-dev", license: "MIT", source: "https://github.com/nlohmann/json" },
  { name: "ICU", debian: "libicu72", license: "Unicode-3.0", source: "https://github.com/unicode-org/icu" },
  { name: "GLib", debian: "libglib2.0-0", license: "LGPL-2.1-or-later", source: "https://gitlab.gnome.org/GNOME/glib" },
  { name: "GTK 3", debian: "libgtk-3-0", license: "LGPL-2.1-or-later", source: "https://gitlab.gnome.org/GNOME/gtk" },
  { name: "WebKitGTK", debian: "libwebkit2gtk-4.1-0", license: "LGPL-2.1-or-later AND BSD-2-Clause", source: "https://webkitgtk.org" },
  { name: "libsoup", debian: "libsoup-3.0-0", license: "LGPL-2.0-or-later", source: "https://gitlab.gnome.org/GNOME/libsoup" },
];

const DOC = "/usr/share/doc";

export function debianPackageVersion(debian: string, doc = DOC): string {
  try {
    const text = gunzipSync(readFileSync(`${doc}/${debian}/changelog.Debian.gz`)).toString("utf8");
    return /\(([^)]+)\)/.exec(text)?.[1] ?? "unknown";
  } catch {
    return "unknown";
  }
}

export function backendLibraries(rows: readonly LibraryRow[] = BACKEND_LIBRARIES, doc = DOC): SystemLibrary[] {
  return rows.map((row) => {
    const noticeFile = `${doc}/${row.debian}/copyright`;
    return {
      name: row.name,
      version: debianPackageVersion(row.debian, doc),
      license: row.license,
      source: row.source,
      noticeFile,
      notice: existsSync(noticeFile) ? readFileSync(noticeFile, "utf8") : null,
    };
  });
}
