#!/usr/bin/env python3
"""Checks the built-in menu definitions in src/resources/menus.

Every definition the program builds must be there and must read cleanly in
the indented text form: comments after ";", one blank per level and never a
jump of more than one level, a caption before an optional "~" and a decimal
(or "$" hexadecimal) command number. A caption must fit the length byte of
the compiled form (253 bytes), a submenu must hang under an item and not a
separator line, and every command number must be 0, a captioned command, or
a number the command manager dispatches (menu-only toggles and list items),
or a submenu header from 150000 up. A typo in a number is caught here instead
of giving a dead menu item.
"""
import pathlib
import re
import sys

DEFINITIONS = """
AUTOCORRECT AUTOCORRECTRB AUTOCORRECTRW BLIST CASE CBANKCOLLECTS CBOARD CELLALIGN
CLIPBRD COLORMODE DBLDWRD DOCBAR DOCMAP DROPCAP EMAIL ENDNOTE FAVORITES FIELD
FINDPANEL FMTPALEDIT FOOTENDNOTE FOOTNOTE HEADING HELP HLINK HR HSCRLBAR HYPERBOX
INDEX INSFILE INSPIC INSSECTBREAK INSTABLEITEM LNGHIST MAIN MSPLTWRD
MSPLTWRD_NOSUGG NEW NLIST NOSPELLCHECKER OPEN PASTEOPTIONS PIC PICLAYOUT PICQUAL
RULER SAVEDOCAS SECTBREAK SELECT SELINSTANCES SETTINGS SPACEBA SPLITSETTINGS
STATBAR STATBAR_SPLCHCK STATBAR_WRITINGDATA SYMBOL TABLE TABLESELECT TBAR TBAROPT
TOC TXTFMT VRULER VSCRLBAR WEB
""".split()

MAX_CAPTION_BYTES = 253

# The plain ranges the command manager dispatches, and the menu-only submenu
# headers whose captions the command layer words.
DISPATCHED = [(100, 2999), (3000, 5999), (6000, 8999), (9000, 11999), (12000, 14999),
              (15000, 17999), (90000, 92999), (100000, 102999), (150000, 150999)]


def captioned_commands(root):
    text = (root / "src/resources/CommandNames.cpp").read_text(encoding="utf-8")
    return {int(n) for n in re.findall(r"^\s*\{(\d+),\s*\"", text, re.MULTILINE)}


def parse_number(text):
    text = text.strip()
    if text.startswith("$"):
        return int(text[1:], 16)
    if not re.fullmatch(r"[+-]?\d+", text):
        raise ValueError(f"bad command number {text!r}")
    return int(text)


def read_definition(path):
    """Returns a list of (level, caption, command) or raises ValueError."""
    items = []
    for lineno, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.split(";", 1)[0]
        if not line.strip():
            continue
        where = f"{path.name}:{lineno}"
        level = len(line) - len(line.lstrip(" "))
        if "\t" in line[:level + 1]:
            raise ValueError(f"{where}: indentation is blanks only")
        body = line[level:]
        caption, tilde, number = body.partition("~")
        try:
            command = parse_number(number) if tilde else 0
        except ValueError as fault:
            raise ValueError(f"{where}: {fault}") from None
        if not caption:
            raise ValueError(f"{where}: empty caption")
        if len(caption.encode("utf-8")) > MAX_CAPTION_BYTES:
            raise ValueError(f"{where}: caption over {MAX_CAPTION_BYTES} bytes")
        previous = items[-1] if items else (0, None, 0)
        if level > previous[0] + 1 or (not items and level != 0):
            raise ValueError(f"{where}: more than one level deeper than the line before")
        if level > previous[0] and previous[1] == "-":
            raise ValueError(f"{where}: a submenu under a separator line")
        items.append((level, caption, command))
    if not items:
        raise ValueError(f"{path.name}: no items")
    return items


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parents[2])
    folder = root / "src/resources/menus"
    known = captioned_commands(root)
    faults = []
    present = {p.stem for p in folder.glob("*.txt")}
    faults += [f"missing definition {name}" for name in DEFINITIONS if name not in present]
    faults += [f"{name}.txt is no definition the program builds"
               for name in sorted(present - set(DEFINITIONS))]
    for path in sorted(folder.glob("*.txt")):
        try:
            items = read_definition(path)
        except ValueError as fault:
            faults.append(str(fault))
            continue
        for _level, caption, command in items:
            if command == 0 or command in known:
                continue
            if not any(lo <= command <= hi for lo, hi in DISPATCHED):
                faults.append(f"{path.name}: {caption!r} runs {command}, which nothing handles")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"all {len(present)} menu definitions read cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
