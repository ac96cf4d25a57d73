// What the pull-request filter's help says: the button's title and the syntax table.
export const HELP_TITLE =
  "Use org:Name, repo:Name, author:GitHubLogin|me, state:open|closed|merged|draft, review:approved|changes-requested|comments|required|none, conflicts:true|false, checks:passing|failing, or plain text; prefix a term with - to exclude it";
export const HELP_SYNTAX: readonly [string, string][] = [
  ["org:Name  repo:Name", "pull requests of an organization or repository"],
  ["author:GitHubLogin  author:me", "pull requests by an author"],
  ["state:open|closed|merged|draft", "pull requests in a state"],
  ["review:approved|changes-requested|comments|required|none", "by review state"],
  ["checks:passing|failing  conflicts:true|false", "by checks and merge state"],
  ["-state:draft", "prefix a term with - to exclude it"],
];
