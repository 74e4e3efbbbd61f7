#!/usr/bin/env python3
"""Books written by xqvconv, read as a reading system would: long.rtf with
the size switch (every content file under 250,000 bytes) and with its fonts
embedded, and a sample of every corpus folder we open. For each book:
"mimetype" is the first member, stored, as `unzip -lv` lists it; the
container names a package document whose manifest holds every member and
whose spine names manifest items; every XHTML file and the package and
navigation files parse as XML, use no heading element XHTML 1.1 lacks, and
every link inside the book reaches a file and an anchor that exist. pandoc
reads the books back with 98 % of our plain text's paragraphs (table cells
one by one), over long.rtf and over the corpus sample; the worst books are
listed. epubcheck, when installed, finds no errors in long.rtf's book.

  epub_peers_test.py XQVCONV WORKDIR

Exits 77 (skipped) without the shared documents or unzip and pandoc.
"""
import os
import html
import posixpath
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import peers  # noqa: E402  (scripts/peers.py)

OPF = "{http://www.idpf.org/2007/opf}"
FAILURES = []
# The corpus folders of formats xqvconv opens.
CORPUS_FOLDERS = ["doc", "docx", "odt", "rtf", "txt", "wri"]


def expect(condition, message):
    """Notes a failed check and goes on with the others."""
    if condition:
        return
    print("FAIL: " + message)
    FAILURES.append(message)


def run(*args):
    """The finished process of a tool, its output as text."""
    return subprocess.run(args, text=True, errors="replace", capture_output=True)


def check_book(path, size_limit):
    name = os.path.basename(path)
    listing = run("unzip", "-lv", path).stdout.splitlines()
    rows = [line for line in listing if re.match(r"\s*\d+\s+(Stored|Defl:)", line)]
    expect(rows and rows[0].split()[1] == "Stored" and rows[0].split()[-1] == "mimetype",
           f"{name}: mimetype is not the first member, stored: {rows[:1]}")
    with zipfile.ZipFile(path) as book:
        infos = book.infolist()
        expect(infos[0].filename == "mimetype" and infos[0].extra == b"" and
               book.read("mimetype") == b"application/epub+zip", f"{name}: mimetype member")
        names = set(book.namelist())
        container = ET.fromstring(book.read("META-INF/container.xml"))
        rootfiles = [e.get("full-path") for e in container.iter()
                     if e.tag.endswith("rootfile")]
        expect(rootfiles == ["Ops/content.opf"], f"{name}: container names {rootfiles}")
        package = ET.fromstring(book.read("Ops/content.opf"))
        manifest = {item.get("id"): "Ops/" + item.get("href")
                    for item in package.iter(OPF + "item")}
        missing = [href for href in manifest.values() if href not in names]
        expect(not missing, f"{name}: manifest items missing from the archive: {missing[:3]}")
        unlisted = sorted(n for n in names - set(manifest.values())
                          if n not in ("mimetype", "META-INF/container.xml", "Ops/content.opf"))
        expect(not unlisted, f"{name}: members not in the manifest: {unlisted[:3]}")
        spine = [ref.get("idref") for ref in package.iter(OPF + "itemref")]
        expect(spine and all(ref in manifest for ref in spine), f"{name}: spine {spine[:3]}")
        ids = [e.text for e in package.iter("{http://purl.org/dc/elements/1.1/}identifier")]
        expect(len(ids) == 1 and ids[0], f"{name}: identifier {ids}")
        trees = {"Ops/toc.ncx": ET.fromstring(book.read("Ops/toc.ncx"))}
        for member in sorted(names):
            if not member.endswith(".html"):
                continue
            data = book.read(member)
            try:
                trees[member] = ET.fromstring(data)
            except ET.ParseError as error:
                expect(False, f"{name}: {member} does not parse: {error}")
            if size_limit:
                expect(len(data) < 250000, f"{name}: {member} holds {len(data)} bytes")
        check_links(name, names, trees)


def check_links(name, names, trees):
    """Every element is one XHTML 1.1 knows of the headings, ids are unique
    in their file, and every link inside the book (href, src, the
    navigation's content) names a member and an id in it."""
    ids = {}
    for member, tree in trees.items():
        seen = [e.get("id") for e in tree.iter() if e.get("id") is not None]
        expect(len(seen) == len(set(seen)), f"{name}: {member} repeats an id")
        ids[member] = set(seen)
        deep = sorted({e.tag.split("}")[-1] for e in tree.iter()} & {"h7", "h8", "h9"})
        expect(not deep, f"{name}: {member} uses {deep}")
    broken = []
    for member, tree in trees.items():
        for element in tree.iter():
            target = element.get("href") if element.tag.endswith("}a") else element.get("src")
            if not target or re.match(r"[a-zA-Z][a-zA-Z0-9+.-]*:", target):
                continue
            path, _, fragment = target.partition("#")
            resolved = posixpath.normpath(posixpath.join(posixpath.dirname(member), path)) if path else member
            if resolved not in names or (fragment and fragment not in ids.get(resolved, ())):
                broken.append(f"{member} -> {target}")
    expect(not broken, f"{name}: links that reach nothing: {broken[:3]}")


WORD = re.compile(r"\w+")


def squeezed(text):
    """The words of a text, lower case, without what lies between them:
    spans, links and note references may split or join words."""
    return "".join(WORD.findall(text.casefold()))


def wanted_pieces(plain_text):
    """Our plain text's paragraphs, a table row's cells one by one."""
    return [cell for line in plain_text.split("\n") for cell in line.split("\t") if squeezed(cell)]


def share_read(xqvconv, source, book, work):
    """Our plain text of the source, and which of its pieces pandoc does not
    read back from the book. A numbered list's label is the list
    element's, not text, so a piece is also read without it."""
    ours = os.path.join(work, os.path.basename(book) + ".txt")
    run(xqvconv, source, ours)
    with open(ours, encoding="utf-8", errors="replace") as text:
        wanted = wanted_pieces(text.read())
    page = run("pandoc", "-f", "epub", "-t", "html", "--wrap=none", book).stdout
    read = squeezed(html.unescape(re.sub(r"<[^>]*>", "", page)))
    lost = [piece for piece in wanted
            if squeezed(piece) not in read and
            re.sub(r"^(\d+|[a-z]|[ivxlc]+)", "", squeezed(piece)) not in read]
    return wanted, lost


def report_share(what, rows):
    """rows: (name, pieces, lost pieces); the share over all, the worst five."""
    total = sum(len(wanted) for _, wanted, _ in rows)
    lost = sum(len(missing) for _, _, missing in rows)
    share = 1 - lost / max(total, 1)
    print(f"{what}: pandoc reads {share:.1%} of {total} paragraphs")
    worst = sorted((row for row in rows if row[2]), key=lambda row: -len(row[2]) / len(row[1]))
    for name, wanted, missing in worst[:5]:
        print(f"  {name}: {len(missing)} of {len(wanted)} not read back, as {missing[0][:80]!r}")
    expect(share >= 0.98, f"{what}: pandoc reads only {share:.1%} of our paragraphs")


# Debian's epubcheck is a JAR; started through java, as the packaged
# command needs the kernel's JAR handler, which containers often lack.
EPUBCHECK_JAR = "/usr/share/java/epubcheck.jar"


def epubcheck(book, label):
    """epubcheck's verdict on one book; its start alone takes seconds, so
    only long.rtf's book is checked. Absent, the check is skipped, unless
    scripts/install-deps is said to have installed every tool."""
    if not (os.path.exists(EPUBCHECK_JAR) and shutil.which("java")):
        print(f"{label}: epubcheck is not installed, not checked")
        expect(not os.environ.get("QUILMERE_REQUIRE_TOOLS"), "epubcheck is not installed")
        return
    result = run("java", "-jar", EPUBCHECK_JAR, book)
    faults = [line for line in result.stdout.splitlines() + result.stderr.splitlines()
              if line.startswith(("ERROR", "FATAL", "WARNING"))]
    expect(result.returncode == 0 and not faults, f"{label}: epubcheck finds {faults[:3]}")
    if result.returncode == 0 and not faults:
        print(f"{label}: epubcheck finds no errors")


def write_book(xqvconv, flags, source, book, label, size_limit):
    """Converts and checks a book; False when there is none to read on. A
    source the readers refuse (exit codes 6 to 9) is no failure."""
    result = run(xqvconv, *flags, source, book)
    if result.returncode in (6, 7, 8, 9) and not flags:
        return False
    expect(result.returncode == 0, f"{label}: {result.stderr.strip()}")
    if result.returncode != 0:
        return False
    check_book(book, size_limit)
    return True


def main():
    xqvconv, work = sys.argv[1], sys.argv[2]
    peers.exit_without(["unzip", "pandoc"])
    shared = os.environ.get("QUILMERE_SHARED_DIR", "/work/shared")
    long_rtf = os.path.join(shared, "bench-docs", "long.rtf")
    if not os.path.exists(long_rtf):
        print("SKIPPED: no " + long_rtf)
        sys.exit(peers.SKIP)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    book = os.path.join(work, "long.epub")
    if write_book(xqvconv, ["--epub-size-limit"], long_rtf, book, "long.rtf", True):
        with zipfile.ZipFile(book) as archive:
            files = [n for n in archive.namelist() if re.match(r"Ops/\d{3}\.html$", n)]
        print(f"long.rtf: {len(files)} content files")
        expect(len(files) > 1, "long.rtf: the size switch cut nothing")
        epubcheck(book, "long.rtf")
        wanted, lost = share_read(xqvconv, long_rtf, book, work)
        report_share("long.rtf", [("long.rtf", wanted, lost)])

    book = os.path.join(work, "long-fonts.epub")
    if write_book(xqvconv, ["--epub-embed-fonts"], long_rtf, book, "long.rtf with fonts", False):
        with zipfile.ZipFile(book) as archive:
            fonts = [n for n in archive.namelist() if n.startswith("Ops/fonts/")]
            css = archive.read("Ops/style.css").decode("utf-8")
        print(f"long.rtf with fonts: {len(fonts)} font files")
        expect(fonts and css.count("@font-face{") == len(fonts),
               f"long.rtf with fonts: {len(fonts)} files, {css.count('@font-face{')} rules")

    rows = []
    corpus = os.path.join(shared, "corpus")
    sources = [os.path.join(corpus, folder, name) for folder in CORPUS_FOLDERS
               if os.path.isdir(os.path.join(corpus, folder))
               for name in os.listdir(os.path.join(corpus, folder))]
    for source in peers.sample(sources, 8, "corpus books", thinnable=False):
        label = os.path.join(os.path.basename(os.path.dirname(source)), os.path.basename(source))
        target = os.path.join(work, label.replace(os.sep, "-") + ".epub")
        if write_book(xqvconv, [], source, target, label, False):
            wanted, lost = share_read(xqvconv, source, target, work)
            rows.append((label, wanted, lost))
    report_share("corpus books", rows)

    if FAILURES:
        print(f"{len(FAILURES)} failures")
        sys.exit(1)
    print("all EPUB peer checks passed")


if __name__ == "__main__":
    main()
