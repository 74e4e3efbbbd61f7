#!/usr/bin/env python3
"""A small document exported to PDF by xqvconv, read by qpdf and poppler:
the outline of its headings, its one web link (a local file link is not
exported), the document information and XMP metadata, embedded subsets,
right-to-left text read back in order, bold and italic faked for a family
of one face, the labels of its lists, font descriptors that repeat the
faces' own tables (as fontTools reads them), and password encryption that
poppler honours.

  pdf_peers_test.py XQVCONV WORKDIR

Exits 77 (skipped) when qpdf or poppler-utils are missing.
"""
import json
import os
import re
import shutil
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import peers  # noqa: E402  (scripts/peers.py)

RTF = r"""{\rtf1\ansi{\fonttbl{\f0 Liberation Serif;}{\f1 Liberation Sans;}{\f2 DejaVu Math TeX Gyre;}{\f3\fcharset2 Symbol;}}
{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\levelstartat1\levelfollow0
{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}\listid1}
{\list\listtemplateid2{\listlevel\levelnfc23\levelstartat1\levelfollow0
{\leveltext\'01\u8226 ?;}{\levelnumbers;}\fi-360\li720}\listid2}
{\list\listtemplateid3{\listlevel\levelnfc23\levelstartat1\levelfollow0
{\leveltext\'01\u-3913 ?;}{\levelnumbers;}\f3\fi-360\li720}\listid3}}
{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}
{\listoverride\listid2\listoverridecount0\ls2}
{\listoverride\listid3\listoverridecount0\ls3}}\f0\fs24
{\pard\outlinelevel0\f1\b Heading one\par}
{\pard Intro with {\field{\*\fldinst HYPERLINK "https://example.com/a b"}{\fldrslt web link}} and
{\field{\*\fldinst HYPERLINK "file:///etc/passwd"}{\fldrslt a file}}.\par}
{\pard\outlinelevel2 Heading three a\par}
{\pard\outlinelevel2 Heading three b\par}
{\pard\outlinelevel1 Heading two\par}
{\pard Caf\u233? \u937? end.\par}
{\pard\f2\b\i Faked styles\par}
{\pard \u1513?\u1500?\u1493?\u1501? (\u1491?') \u1506?\u1493?\u1500?\u1501?\par}
{\pard\ls1\ilvl0\fi-360\li720 Apples\par}
{\pard\ls1\ilvl0\fi-360\li720 Pears\par}
{\pard\ls2\ilvl0\fi-360\li720 Plums\par}
{\pard\ls3\ilvl0\fi-360\li720 Figs\par}}
"""
FAILURES = []


def expect(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL: " + message)


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True, errors="replace")


def objects(pdf, password=None):
    args = ["qpdf", "--json", "--json-key=qpdf"]
    if password:
        args.append("--password=" + password)
    out = run(*args, pdf).stdout
    table = json.loads(out)["qpdf"][1]
    return {key[4:].split()[0]: value.get("value", value.get("stream", {}).get("dict"))
            for key, value in table.items() if key.startswith("obj:")}


def ref(value):
    return value.split()[0] if isinstance(value, str) and value.endswith(" R") else None


def outline_items(table, parent, depth, items):
    item = ref(table[parent].get("/First"))
    while item:
        entry = table[item]
        items.append((entry["/Title"], depth))
        if "/First" in entry:
            outline_items(table, item, depth + 1, items)
        item = ref(entry.get("/Next"))
    return items


# fontTools is Debian's (python3-fonttools), for Debian's Python, which need
# not be the one running this script.
FACE_TABLES = """import json, sys
from fontTools.ttLib import TTFont
face = TTFont(sys.argv[1])
os2 = face["OS/2"]
print(json.dumps([face["head"].unitsPerEm, os2.usWinAscent, os2.usWinDescent,
                  os2.sTypoAscender, os2.xAvgCharWidth]))"""


def face_tables(path):
    """(units per em, Windows ascent, Windows descent, typographic ascent,
    average width) as fontTools reads them; None without fontTools."""
    for python in ("/usr/bin/python3", sys.executable):
        read = run(python, "-c", FACE_TABLES, path)
        if read.returncode == 0:
            return json.loads(read.stdout)
    return None


def check_descriptors(table):
    """Each font descriptor gives its face's Windows ascent and descent,
    typographic ascent as capital height, and a tenth of the average width
    as stem, in thousandths of the em."""
    descriptors = [v for v in table.values()
                   if isinstance(v, dict) and v.get("/Type") == "/FontDescriptor"]
    expect(descriptors, "no font descriptors")
    for descriptor in descriptors:
        name = descriptor["/FontName"][1:].split("+", 1)[-1]
        listed = run("fc-list", ":postscriptname=" + name, "file").stdout.split(":")[0].strip()
        tables = face_tables(listed) if listed else None
        if tables is None:
            required = bool(os.environ.get("QUILMERE_REQUIRE_TOOLS"))
            print(("FAIL" if required else "not checked") +
                  f": the tables of {name} (fontTools, python3-fonttools)")
            expect(not required, "fontTools did not read " + name)
            continue
        em, win_ascent, win_descent, typo_ascent, average = tables
        wanted = {"/Ascent": win_ascent, "/Descent": -win_descent, "/CapHeight": typo_ascent,
                  "/StemV": average // 10}
        for key, units in wanted.items():
            expect(abs(descriptor[key] - units * 1000 / em) <= 1,
                   f"{name} {key} {descriptor[key]}, its tables say {units * 1000 / em:.0f}")


def main():
    xqvconv, work = sys.argv[1], sys.argv[2]
    peers.exit_without(("qpdf", "pdftotext", "pdffonts", "pdfinfo"))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    source = os.path.join(work, "headings.rtf")
    with open(source, "w") as f:
        f.write(RTF)
    plain = os.path.join(work, "plain.pdf")
    made = run(xqvconv, "--pdf-title=Caf\u00e9 report", "--pdf-author=Ann", source, plain)
    expect(made.returncode == 0, "export failed: " + made.stderr)
    expect(run("qpdf", "--check", plain).returncode == 0, "qpdf --check fails")
    info = run("pdfinfo", plain).stdout
    expect("PDF version:     1.7" in info, "not PDF 1.7:\n" + info)
    expect("Title:           Caf\u00e9 report" in info, "title missing:\n" + info)
    fonts = run("pdffonts", plain).stdout.splitlines()[2:]
    expect(fonts and all(line.split()[-5:-2] == ["yes"] * 3 for line in fonts),
           "fonts not embedded as subsets with ToUnicode:\n" + "\n".join(fonts))
    text = run("pdftotext", plain, "-").stdout
    expect("Caf\u00e9 \u03a9 end." in text, "text does not read back:\n" + text)
    # Right-to-left text in visual order reads back in logical order, its
    # brackets as written (poppler frames mixed runs in embedding marks).
    plain_text = re.sub("[\u202a-\u202e]", "", text)
    expect("\u05e9\u05dc\u05d5\u05dd (\u05d3') \u05e2\u05d5\u05dc\u05dd" in plain_text,
           "right-to-left text does not read back:\n" + text)
    # A symbol font's bullet reads as the Unicode bullet, not its private code.
    expect(all(label in text for label in ("1. Apples", "2. Pears", "\u2022 Plums", "\u2022 Figs")),
           "list labels missing:\n" + text)

    # A family with one face: bold is stroked as well as filled, italic slanted.
    expect("Faked styles" in text, "faked styles do not read back:\n" + text)
    expanded = os.path.join(work, "expanded.pdf")
    run("qpdf", "--qdf", "--object-streams=disable", plain, expanded)
    content = open(expanded, "rb").read().decode("latin-1")
    slants = [float(m) for m in re.findall(r"[\d.]+ 0 ([\d.]+) [\d.]+ [\d.]+ [\d.]+ Tm", content)]
    expect("2 Tr" in content and any(slant > 0 for slant in slants),
           "bold and italic of a one-face family are not faked")

    table = objects(plain)
    check_descriptors(table)
    catalog = next(v for v in table.values() if isinstance(v, dict) and v.get("/Type") == "/Catalog")
    root = ref(catalog.get("/Outlines"))
    expect(root is not None, "no outline")
    if root:
        items = outline_items(table, root, 0, [])
        expect([depth for _, depth in items] == [0, 1, 2, 1], f"outline levels: {items}")
        expect(table[root].get("/Count") == 4, f"outline count: {table[root]}")
        expect(items and items[0][0] == "u:Heading one", f"outline titles: {items}")
    links = [v for v in table.values() if isinstance(v, dict) and v.get("/Subtype") == "/Link"]
    uris = [link["/A"].get("/URI") for link in links if "/A" in link]
    expect(uris == ["u:https://example.com/a%20b"], f"links: {links}")
    expect(not any(link.get("/A", {}).get("/S") == "/Launch" for link in links),
           "a file link launches")
    metadata = ref(catalog.get("/Metadata"))
    xmp = run("qpdf", "--show-object=" + str(metadata), "--filtered-stream-data", plain).stdout
    expect("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Caf\u00e9 report" in xmp,
           "XMP lacks the title:\n" + xmp[:400])

    # Encrypted: opens with the password only; each export has its own /ID.
    locked = [os.path.join(work, name) for name in ("locked1.pdf", "locked2.pdf")]
    for path in locked:
        made = run(xqvconv, "--pdf-password=Opal-Secret-9", source, path)
        expect(made.returncode == 0, "encrypted export failed: " + made.stderr)
    opened = run("pdftotext", "-upw", "Opal-Secret-9", locked[0], "-")
    expect(opened.returncode == 0 and "Heading one" in opened.stdout, "the password does not open it")
    expect(run("pdftotext", locked[0], "-").returncode != 0, "opens without the password")
    expect(run("qpdf", "--check", "--password=Opal-Secret-9", locked[0]).returncode == 0,
           "qpdf --check fails on the encrypted file")
    ids = [re.search(rb"/ID\[<(\w+)>", open(p, "rb").read()).group(1) for p in locked]
    expect(ids[0] != ids[1], "two exports share their /ID")
    expect(all(b"Opal-Secret-9" not in open(p, "rb").read() for p in locked), "password in the file")
    # PDF/A: an sRGB output intent from the system's profile, and the claim in
    # the metadata; without an installed profile, neither.
    archive = os.path.join(work, "archive.pdf")
    made = run(xqvconv, "--pdf-a", source, archive)
    expect(made.returncode == 0 and run("qpdf", "--check", archive).returncode == 0,
           "PDF/A export fails: " + made.stderr)
    table = objects(archive)
    catalog = next(v for v in table.values() if isinstance(v, dict) and v.get("/Type") == "/Catalog")
    intents = catalog.get("/OutputIntents", [])
    xmp = run("qpdf", "--show-object=" + ref(catalog.get("/Metadata")), "--filtered-stream-data",
              archive).stdout
    profile = next((p for p in ("/usr/share/color/icc/sRGB.icc", "/usr/share/color/icc/colord/sRGB.icc")
                    if os.path.exists(p)), None)
    if profile:
        expect(len(intents) == 1 and intents[0].get("/S") == "/GTS_PDFA1", f"output intents: {intents}")
        stream = ref(intents[0].get("/DestOutputProfile")) if intents else None
        data = subprocess.run(["qpdf", "--show-object=" + str(stream), "--filtered-stream-data",
                               archive], capture_output=True).stdout if stream else b""
        expect(data == open(profile, "rb").read(), "the output intent is not the system's profile")
        expect("<pdfaid:part>3</pdfaid:part>" in xmp, "XMP lacks the PDF/A claim")
    else:
        print("no sRGB profile installed: checking that PDF/A is not claimed")
        expect(not intents and "pdfaid" not in xmp, "PDF/A claimed without a profile")

    # No font files at all: a warning, and the file that was there stays.
    fonts_dir = os.path.join(work, "no-fonts")
    os.makedirs(fonts_dir)
    config = os.path.join(work, "no-fonts.conf")
    with open(config, "w") as f:
        f.write(f"<?xml version=\"1.0\"?><fontconfig><dir>{fonts_dir}</dir>"
                f"<cachedir>{fonts_dir}</cachedir></fontconfig>")
    before = open(plain, "rb").read()
    made = subprocess.run([xqvconv, source, plain], capture_output=True, text=True,
                          env=dict(os.environ, FONTCONFIG_FILE=config))
    expect(made.returncode != 0 and "No font files available in " + fonts_dir in made.stderr,
           "no warning without font files: " + made.stderr)
    expect(open(plain, "rb").read() == before, "the file was replaced without font files")
    print("all PDF peer checks passed" if not FAILURES else f"{len(FAILURES)} checks failed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
