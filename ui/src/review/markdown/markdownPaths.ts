// Which review files are Markdown documents.
const EXTENSIONS = [".md", ".markdown", ".mdown", ".mkdn", ".mdwn"];

export function isMarkdownPath(path: string): boolean {
  const name = (path.split("/").pop() ?? "").toLowerCase();
  return EXTENSIONS.some((extension) => name.endsWith(extension));
}
