#!/usr/bin/env python3
"""Web pages we write, checked by independent readers, and HTML written by
LibreOffice, pasted into our reader.

  html_peers_test.py XQVCONV WORKDIR

1. Corpus documents our readers open are saved as .html by xqvconv: tidy
   reports no errors, and pandoc (html to plain) and LibreOffice read the
   text of at least 98 % of the original's paragraphs (the worst files are
   listed).
2. Corpus files converted by `soffice --convert-to html` are pasted (read as
   clipboard HTML) and keep at least 95 % of the oracle texts' paragraphs;
   files whose page has bold, italic, headings, lists or tables keep them.

A quarter of the corpus is sampled (scripts/peers.py says what changes it). The
files are checked four at a time, and LibreOffice converts the files to
paste while our pages are written and read, so that the whole takes little
wall time.
Exits 77 (skipped) without tidy, pandoc, LibreOffice or the corpus.
"""
import os
import re
import shutil
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
import peers  # noqa: E402  (scripts/peers.py)

XQVCONV, WORK = sys.argv[1], Path(sys.argv[2])
SHARED = Path(os.environ.get("QUILMERE_SHARED_DIR") or Path(__file__).resolve().parents[3] / "shared")
CORPUS = SHARED / "corpus"
FAILURES = []
LOCK = threading.Lock()
WORKERS = 4


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(77)


def expect(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL: " + message)


def run(args, timeout=120):
    try:
        return subprocess.run(args, capture_output=True, text=True, errors="replace", timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def norm(text):
    return re.sub(r"\s+", " ", text.replace("\u00a0", " ")).strip()


# A bullet is any one character that is neither letter, digit nor blank:
# the plain text writes the bullet each level shows.
LABEL = re.compile(r"^(\(?[0-9ivxlcdmIVXLCDM]+[.)]|[a-zA-Z][.)]|o|[^\w\s])$")


LEADING_LABEL = re.compile(r"^(\(?[0-9ivxlcdmIVXLCDM]+[.)]|[a-zA-Z][.)]|o|[^\w\s]) ")


def paragraphs(text):
    """The paragraphs of a text, a table row's cells (tab-separated in our
    plain text) each on its own, list labels left out."""
    pieces = []
    for line in text.splitlines():
        for piece in line.split("\t"):
            piece = LEADING_LABEL.sub("", norm(piece))
            if len(piece) > 1 and not LABEL.match(piece):
                pieces.append(piece)
    return pieces


def comparable(text):
    # Note and list numbers are written by each program its own way.
    return norm(re.sub(r"[0-9]", "", text))


def read_text(path):
    return Path(path).read_text(encoding="utf-8-sig", errors="replace")


def share(expected, found_text):
    """Paragraphs of `expected` found in the other reader's text."""
    haystack = comparable(found_text)
    found = sum(1 for p in expected if comparable(p) in haystack)
    return found, len(expected)


def sample(files, what):
    # The shares hold for the whole quarter: it is never thinned.
    return peers.sample(files, 4, what, thinnable=False)


def soffice_convert(target, files, outdir, profile_name="lo-profile"):
    outdir.mkdir(parents=True, exist_ok=True)
    profile = "file://" + str(WORK / profile_name)
    for start in range(0, len(files), 20):
        run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", target,
             "--outdir", str(outdir)] + [str(f) for f in files[start:start + 20]], timeout=600)


def our_pages():
    sources = []
    for folder in ("rtf", "doc", "docx", "odt"):
        sources += sample((CORPUS / folder).glob("*.*"), "pages of corpus/" + folder)
    pages = WORK / "pages"
    pages.mkdir(parents=True, exist_ok=True)
    totals = [0, 0]
    worst = []
    tidy_errors = []

    def check(source):
        """(stem, html, txt) of a page written, after tidy and pandoc read it."""
        stem = source.parent.name + "-" + source.stem
        html, txt = pages / (stem + ".html"), pages / (stem + ".txt")
        opened = run([XQVCONV, str(source), str(txt)], timeout=60)
        if opened is None or opened.returncode != 0:
            return None  # a file our readers do not open
        written_run = run([XQVCONV, str(source), str(html)], timeout=60)
        expect(written_run is not None and written_run.returncode == 0, f"{source.name}: no web page")
        if written_run is None or written_run.returncode != 0:
            return None
        tidy = run(["tidy", "-e", "-q", str(html)])
        plain = run(["pandoc", "-f", "html", "-t", "plain", "--wrap=none", "--columns=100000", str(html)])
        expected = paragraphs(read_text(txt))
        found, count = share(expected, plain.stdout if plain else "")
        with LOCK:
            if tidy is None or tidy.returncode >= 2:
                tidy_errors.append((source.name, (tidy.stderr if tidy else "timeout")[:300]))
            totals[0] += found
            totals[1] += count
            if count:
                worst.append((found / count, source.name, count - found))
        return stem, html, txt

    with ThreadPoolExecutor(WORKERS) as pool:
        written = [page for page in pool.map(check, sources) if page]
    print(f"web pages written: {len(written)}, tidy errors in {len(tidy_errors)}")
    for name, detail in tidy_errors[:10]:
        print(f"  tidy: {name}: {detail.strip()}")
    expect(not tidy_errors, f"tidy reports errors in {len(tidy_errors)} pages")
    ratio = totals[0] / max(totals[1], 1)
    print(f"pandoc reads {totals[0]} of {totals[1]} paragraphs ({100 * ratio:.2f} %)")
    for value, name, missing in sorted(worst)[:5]:
        print(f"  worst: {name}: {100 * value:.1f} % ({missing} paragraphs missing)")
    expect(ratio >= 0.98, f"pandoc reads only {100 * ratio:.2f} % of the paragraphs")

    # LibreOffice reads a few of the pages.
    chosen = written[:: max(len(written) // 8, 1)][:8]
    lo_out = WORK / "lo-text"
    soffice_convert("txt:Text (encoded):UTF8", [html for _, html, _ in chosen], lo_out)
    lo_totals = [0, 0]
    for stem, html, txt in chosen:
        converted = lo_out / (stem + ".txt")
        expected = paragraphs(read_text(txt))
        found, count = share(expected, read_text(converted) if converted.exists() else "")
        lo_totals[0] += found
        lo_totals[1] += count
    lo_ratio = lo_totals[0] / max(lo_totals[1], 1)
    print(f"LibreOffice reads {lo_totals[0]} of {lo_totals[1]} paragraphs of {len(chosen)} pages "
          f"({100 * lo_ratio:.2f} %)")
    expect(lo_ratio >= 0.98, f"LibreOffice reads only {100 * lo_ratio:.2f} % of the paragraphs")


FEATURES = {
    "bold": (r"<b>|<strong>|font-weight:\s*bold", r"\\b[^a-z]"),
    "italic": (r"<i>|<em>|font-style:\s*italic", r"\\i[^a-z]"),
    "headings": (r"<h[1-6][ >]", r"\\outlinelevel"),
    "lists": (r"<li[ >]", r"\\ls\d"),
    "tables": (r"<td[ >]", r"\\trowd"),
}


def pasted_sources():
    sources = []
    for folder in ("docx", "odt", "doc"):
        for source in sample((CORPUS / folder).glob("*.*"), "pasted from corpus/" + folder):
            if (CORPUS / "oracle-lo-text" / folder / (source.stem + ".txt")).exists():
                sources.append(source)
    return sources[:24]


def convert_pasted_sources(sources):
    """LibreOffice's pages of the files to paste, made with a profile of their
    own while our pages are checked."""
    soffice_convert("html", sources, WORK / "lo-html", "lo-profile-paste")


def pasted_pages(sources):
    lo_html = WORK / "lo-html"
    totals = [0, 0]
    kept = {name: [0, 0] for name in FEATURES}
    worst = []
    (WORK / "pasted").mkdir(parents=True, exist_ok=True)

    def check(source):
        page = lo_html / (source.stem + ".html")
        if not page.exists():
            return
        oracle = paragraphs(read_text(CORPUS / "oracle-lo-text" / source.parent.name / (source.stem + ".txt")))
        txt, rtf = WORK / "pasted" / (source.stem + ".txt"), WORK / "pasted" / (source.stem + ".rtf")
        result = run([XQVCONV, str(page), str(txt)], timeout=60)
        expect(result is not None and result.returncode == 0, f"{page.name}: not read as pasted HTML")
        if result is None or result.returncode != 0:
            return
        found, count = share(oracle, read_text(txt))
        html = page.read_text(encoding="utf-8", errors="replace")
        run([XQVCONV, str(page), str(rtf)], timeout=60)
        ours = rtf.read_text(encoding="latin-1") if rtf.exists() else ""
        with LOCK:
            totals[0] += found
            totals[1] += count
            if count:
                worst.append((found / count, page.name))
            for name, (in_page, in_rtf) in FEATURES.items():
                if re.search(in_page, html, re.I):
                    kept[name][1] += 1
                    if re.search(in_rtf, ours):
                        kept[name][0] += 1
                    else:
                        print(f"  {page.name}: {name} lost")

    with ThreadPoolExecutor(WORKERS) as pool:
        list(pool.map(check, sources))
    ratio = totals[0] / max(totals[1], 1)
    print(f"pasted LibreOffice pages keep {totals[0]} of {totals[1]} oracle paragraphs "
          f"({100 * ratio:.2f} %)")
    for value, name in sorted(worst)[:5]:
        print(f"  worst: {name}: {100 * value:.1f} %")
    expect(ratio >= 0.95, f"pasted pages keep only {100 * ratio:.2f} % of the oracle paragraphs")
    for name, (good, count) in kept.items():
        print(f"  {name}: kept in {good} of {count} pages")
        expect(good == count, f"{name} lost in {count - good} of {count} pasted pages")


def main():
    peers.exit_without(("tidy", "pandoc", "soffice"))
    if not CORPUS.is_dir():
        skip("no corpus at " + str(CORPUS))
    shutil.rmtree(WORK, ignore_errors=True)
    WORK.mkdir(parents=True)
    started = time.monotonic()
    sources = pasted_sources()
    converting = threading.Thread(target=convert_pasted_sources, args=(sources,))
    converting.start()
    our_pages()
    print(f"our pages checked after {time.monotonic() - started:.0f} s")
    converting.join()
    pasted_pages(sources)
    print(f"pasted pages checked after {time.monotonic() - started:.0f} s")
    if FAILURES:
        print(f"{len(FAILURES)} HTML peer checks failed")
        return 1
    print("all HTML peer checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
