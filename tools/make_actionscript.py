#!/usr/bin/env python3
"""Writes data/lib/actionscript.xml, the editor's script-action catalogue, from the
player's interpreter table (player/action_table.cpp): one item per action id with
the parameter kinds the player reads at each position."""
import re
import sys
from pathlib import Path
from xml.sax.saxutils import escape

ROOT = Path(__file__).resolve().parent.parent
ROW = re.compile(r'\{(\d+), "(sc\w+)", TActionFamily::(\w+), "([A-Z\-]*)"\}')

CATEGORY = {"Flow": "Flow", "Character": "Character", "Variables": "Variables", "Surface": "Surface",
            "Xml": "XML and streams", "Http": "Internet", "Form": "Forms", "Instances": "Program",
            "NoEffect": "Old"}
# Letter -> (kind, label). S string expression, N integer expression, C condition,
# P plain name, I number stored in the token, V variable.
LETTER = {"S": (15, "Text"), "N": (16, "Number"), "C": (17, "Condition"), "P": (1, "Name"),
          "I": (0, "Value"), "V": (18, "Variable"), "-": (0, "Unused")}
# Positions whose stored number or name has a kind of its own.
OVERRIDE = {14: {0: 5}, 16: {0: 8, 1: 9}, 17: {0: 8}, 19: {0: 6, 1: 7}, 20: {0: 12}, 48: {0: 8},
            32: {0: 21, 1: 29, 2: 19}, 33: {0: 21, 1: 29, 2: 19}, 60: {0: 12}}
LABEL = {8: "Form", 9: "Show mode", 12: "Script", 5: "Playlist", 6: "Sound", 7: "Play mode",
         21: "Object type", 29: "Object", 19: "Property"}


def caption(name):
    words = re.findall(r'[A-Z]+(?=[A-Z][a-z]|\d|$)|[A-Z][a-z]*|\d+', name[2:])
    return " ".join(words)


def library_unit(name, family):
    if "crypt" in name.lower():
        return "uEncryptActions"
    if family == "Http" or name.startswith("scDownload"):
        return "uNetXMLActions" if "XML" in name else "uNetActions"
    if "XML" in name:
        return "uXMLActions"
    if family == "Xml":
        return "uStreamActions"
    return "u" + family + "Actions"


def main():
    rows = ROW.findall((ROOT / "player/action_table.cpp").read_text())
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           '<!-- The script actions the editor offers, one item per id of the player\'s',
           '     interpreter. Written by tools/make_actionscript.py from player/action_table.cpp. -->',
           '<data PropFormat="node">', '  <TActionScripts>', '    <KPFActionList>']
    for ident, name, family, sig in rows:
        ident = int(ident)
        kinds, labels = [], []
        for pos, letter in enumerate(sig):
            kind, label = LETTER[letter]
            kind = OVERRIDE.get(ident, {}).get(pos, kind)
            kinds.append(str(kind))
            labels.append(LABEL.get(kind, label))
        hidden = family == "NoEffect" or ident == 109
        cap = caption(name)
        display = cap + ("" if not sig else " " + ", ".join("__%d" % i for i in range(len(sig))))
        fields = [("ID", ident), ("Category", CATEGORY[family]), ("Caption", cap), ("Display", display),
                  ("LibraryUnit", library_unit(name, family)), ("ParamsLabel", "|".join(labels)),
                  ("ParamsType", "|".join(kinds)), ("ParamsFlag", ""), ("Hint", cap),
                  ("Invisible", 1 if hidden else 0), ("QC", 0 if hidden else 1), ("ActionIndex", ident)]
        out.append("      <o>" + "".join("<%s>%s</%s>" % (k, escape(str(v)), k) for k, v in fields) + "</o>")
    out += ['    </KPFActionList>', '    <KPFSetOf>',
            '      <o><ID>fontstyle</ID><Value>bold,italic,underline,strikeout</Value></o>',
            '    </KPFSetOf>', '  </TActionScripts>', '</data>', '']
    if len(rows) != 231:
        sys.exit("expected 231 actions, found %d" % len(rows))
    (ROOT / "data/lib/actionscript.xml").write_text("\n".join(out))


if __name__ == "__main__":
    main()
