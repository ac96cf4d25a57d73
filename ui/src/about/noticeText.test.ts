import { describe, expect, it } from "vitest";
import { noticeParagraphs } from "./noticeText";

const MIT = `MIT License

Copyright (c) 2013-present, Yuxi (Evan) You
Copyright (c) 2020 Someone Else

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED.`;

describe("notice paragraphs", () => {
  it("joins the hard-wrapped lines of a paragraph and keeps copyright lines apart", () => {
    expect(noticeParagraphs(MIT)).toEqual([
      ["MIT License"],
      ["Copyright (c) 2013-present, Yuxi (Evan) You", "Copyright (c) 2020 Someone Else"],
      [
        'Permission is hereby granted, free of charge, to any person obtaining a copy of this software and associated documentation files (the "Software"), to deal in the Software without restriction.',
      ],
      ['THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED.'],
    ]);
  });

  it.each<[string, string, string[][]]>([
    [
      "list items with their continuation lines",
      "1. Redistributions of source code must retain the above\n   copyright notice.\n2. Redistributions in binary form\n   must reproduce it.",
      [["1. Redistributions of source code must retain the above copyright notice.", "2. Redistributions in binary form must reproduce it."]],
    ],
    [
      "lettered items",
      "(a) You must give a copy\n    of this License; and\n(b) You must cause files",
      [["(a) You must give a copy of this License; and", "(b) You must cause files"]],
    ],
    [
      "centred title lines",
      "                                 Apache License\n                           Version 2.0, January 2004",
      [["Apache License", "Version 2.0, January 2004"]],
    ],
    [
      "a rule around a heading, and a heading over its text",
      "------\nSIL OPEN FONT LICENSE Version 1.1\n------\nPREAMBLE\nThe goals of the Open Font License\nare to stimulate",
      [["------", "SIL OPEN FONT LICENSE Version 1.1", "------", "PREAMBLE", "The goals of the Open Font License are to stimulate"]],
    ],
    ["Windows line ends and blank lines of spaces", "one\r\ntwo\r\n  \r\nthree", [["one two"], ["three"]]],
    ["an empty text", "", []],
  ])("%s", (_name, text, expected) => {
    expect(noticeParagraphs(text)).toEqual(expected);
  });
});
