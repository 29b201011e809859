#!/usr/bin/env python3
"""A document as pandoc reads it (pandoc -t json on standard input), one
line a paragraph: "C " before a centred one (in a Div that centres: DOCX's
custom style, an HTML class, Markdown's HTML block; or between the raw
HTML block's tags, as CommonMark leaves them), "P " before the rest,
italics between < and >. Empty paragraphs are left out."""
import json
import sys


def centring(attr):
    _, classes, pairs = attr
    values = [v.lower() for _, v in pairs] + [c.lower() for c in classes]
    return any(v in ("centred", "center", "centre") for v in values)


def inline(items):
    out = ""
    for i in items:
        t = i["t"]
        if t == "Str":
            out += i["c"]
        elif t in ("Space", "SoftBreak"):
            out += " "
        elif t == "LineBreak":
            out += "\n"
        elif t == "Emph":
            out += "<" + inline(i["c"]) + ">"
        elif t in ("Strong", "Underline", "Strikeout", "SmallCaps"):
            out += inline(i["c"])
        elif t == "Span":
            out += inline(i["c"][1])
        elif t == "Quoted":
            out += '"' + inline(i["c"][1]) + '"'
        else:
            out += "{" + t + "}"
    return out


def blocks(items, centred, lines):
    block = False  # within an HTML block that centres (CommonMark keeps it raw)
    for b in items:
        t = b["t"]
        if t == "RawBlock" and b["c"][0] == "html":
            html = b["c"][1].strip().lower()
            if html.startswith("<div") and "center" in html:
                block = True
                continue
            if html == "</div>" and block:
                block = False
                continue
        if t in ("Para", "Plain"):
            text = inline(b["c"]).strip()
            if text:
                lines.append(("C " if centred or block else "P ") + text)
        elif t == "Div":
            blocks(b["c"][1], centred or centring(b["c"][0]), lines)
        else:
            lines.append("{" + t + "}")


doc = json.load(sys.stdin)
lines = []
blocks(doc["blocks"], False, lines)
title = doc.get("meta", {}).get("title")
if title:
    print("title: " + inline(title["c"]))
for line in lines:
    print(line)
