#!/usr/bin/env python3
"""Books written by xqvconv, read as a reading system would: long.rtf with
the size switch (every content file under 250,000 bytes) and a sample of
the RTF corpus. For each book: "mimetype" is the first member, stored, as
`unzip -lv` lists it; the container names a package document whose
manifest holds every member and whose spine names manifest items; every
XHTML file and the package and navigation files parse as XML. pandoc reads
long.rtf's book back with 98 % of our plain text's paragraphs.

  epub_peers_test.py XQVCONV WORKDIR

Exits 77 (skipped) without the shared documents or unzip and pandoc.
"""
import os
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
        ET.fromstring(book.read("Ops/toc.ncx"))
        for member in sorted(names):
            if not member.endswith(".html"):
                continue
            data = book.read(member)
            try:
                ET.fromstring(data)
            except ET.ParseError as error:
                expect(False, f"{name}: {member} does not parse: {error}")
            if size_limit:
                expect(len(data) < 250000, f"{name}: {member} holds {len(data)} bytes")


def paragraphs(text):
    found = []
    for block in re.split(r"\n\s*\n", text):
        words = " ".join(block.replace("\u00a0", " ").split())
        if words:
            found.append(words)
    return found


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
    result = run(xqvconv, "--epub-size-limit", long_rtf, book)
    expect(result.returncode == 0, "long.rtf: " + result.stderr.strip())
    if result.returncode == 0:
        check_book(book, True)
        with zipfile.ZipFile(book) as archive:
            files = [n for n in archive.namelist() if re.match(r"Ops/\d{3}\.html$", n)]
        print(f"long.rtf: {len(files)} content files")
        expect(len(files) > 1, "long.rtf: the size switch cut nothing")
        ours = os.path.join(work, "long.txt")
        run(xqvconv, long_rtf, ours)
        with open(ours, encoding="utf-8", errors="replace") as text:
            wanted = paragraphs(text.read().replace("\n", "\n\n"))
        read = set(paragraphs(run("pandoc", "-f", "epub", "-t", "plain", "--wrap=none", book).stdout))
        lost = [p for p in wanted if p not in read]
        share = 1 - len(lost) / max(len(wanted), 1)
        print(f"long.rtf: pandoc reads {share:.1%} of {len(wanted)} paragraphs")
        for paragraph in lost[:5]:
            print("  not read back: " + paragraph[:100])
        expect(share >= 0.98, f"long.rtf: pandoc reads only {share:.1%} of our paragraphs")

    corpus = os.path.join(shared, "corpus", "rtf")
    for source in peers.sample([os.path.join(corpus, f) for f in os.listdir(corpus) if f.endswith(".rtf")],
                               2, "corpus books"):
        target = os.path.join(work, os.path.basename(source) + ".epub")
        result = run(xqvconv, source, target)
        if result.returncode in (6, 7, 8, 9):
            continue  # refused by the reader: no book to check
        expect(result.returncode == 0, f"{os.path.basename(source)}: {result.stderr.strip()}")
        if result.returncode == 0:
            check_book(target, False)

    if FAILURES:
        print(f"{len(FAILURES)} failures")
        sys.exit(1)
    print("all EPUB peer checks passed")


if __name__ == "__main__":
    main()
