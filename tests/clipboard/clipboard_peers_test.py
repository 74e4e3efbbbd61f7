#!/usr/bin/env python3
"""Our clipboard against other programs under Xvfb: the harness copies corpus
documents, xclip lists and reads what it offers, and pandoc and LibreOffice
read the RTF back to the original's text; RTF that xclip puts on the
clipboard pastes with its oracle text. Skips (77) when a program is missing."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import peers  # noqa: E402  (scripts/peers.py)

SKIP = 77


def lines(text):
    return [re.sub(r"\s+", " ", line).strip() for line in text.splitlines() if line.strip()]


def share(ours, theirs):
    """The share of the reference's non-empty lines found, in order, in ours."""
    reference = lines(theirs)
    if not reference:
        return 1.0
    found, at = 0, 0
    mine = lines(ours)
    for line in reference:
        try:
            at = mine.index(line, at) + 1
            found += 1
        except ValueError:
            pass
    return found / len(reference)


def main():
    harness = sys.argv[1]
    shared = os.environ.get("QUILMERE_SHARED_DIR", "")
    corpus = os.path.join(shared, "corpus")
    peers.exit_without(("Xvfb", "xclip", "pandoc", "soffice"))
    if not os.path.isdir(os.path.join(corpus, "rtf")):
        print("skipped: no shared corpus")
        return SKIP

    work = tempfile.mkdtemp(prefix="qm-clip-peers-")
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "800x600x24",
                             "-nolisten", "tcp"], pass_fds=(write_fd,),
                            stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = os.read(read_fd, 16).decode().strip()
    env = dict(os.environ, DISPLAY=":" + display, QT_QPA_PLATFORM="xcb", HOME=work,
               XDG_CACHE_HOME=os.path.join(work, "cache"))
    failures = []
    try:
        def xclip(*args, data=None):
            # xclip -i stays behind to serve the clipboard: it must not hold our pipes.
            out = subprocess.DEVNULL if data is not None else subprocess.PIPE
            return subprocess.run(["xclip", "-selection", "clipboard", *args], env=env,
                                  input=data, stdout=out, stderr=subprocess.DEVNULL,
                                  timeout=30).stdout

        def office_text(path):
            out = os.path.join(work, "lo")
            subprocess.run(["soffice", f"-env:UserInstallation=file://{work}/profile", "--headless",
                            "--convert-to", "txt:Text (encoded):UTF8", "--outdir", out, path],
                           env=env, capture_output=True, timeout=180)
            name = os.path.splitext(os.path.basename(path))[0] + ".txt"
            with open(os.path.join(out, name), encoding="utf-8", errors="replace") as f:
                return f.read()

        def pandoc_text(path):
            return subprocess.run(["pandoc", "-f", "rtf", "-t", "plain", path], capture_output=True,
                                  text=True, timeout=60).stdout

        for name in ("formatting", "list_complex", "table_simple"):
            original = os.path.join(corpus, "rtf", name + ".rtf")
            copier = subprocess.Popen([harness, "copy", original], env=env, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, text=True)
            if copier.stdout.readline().strip() != "ready":
                failures.append(f"{name}: the harness did not copy")
                continue
            targets = xclip("-t", "TARGETS", "-o").decode().split()
            print(f"{name}: targets {' '.join(targets)}")
            for wanted in ("text/rtf", "application/x-quilmere-data"):
                if wanted not in targets:
                    failures.append(f"{name}: {wanted} not offered")
            copied = os.path.join(work, name + ".rtf")
            with open(copied, "wb") as f:
                f.write(xclip("-t", "text/rtf", "-o"))
            copier.stdin.close()
            copier.wait(timeout=30)
            pandoc = share(pandoc_text(copied), pandoc_text(original))
            oracle = os.path.join(corpus, "oracle-lo-text", "rtf", name + ".txt")
            with open(oracle, encoding="utf-8", errors="replace") as f:
                office = share(office_text(copied), f.read())
            print(f"{name}: pandoc finds {pandoc:.0%} of the original's lines, LibreOffice {office:.0%}")
            # The document model keeps no hidden text: a hidden line of the
            # original shows in the copy, and pandoc reads it (formatting.rtf).
            if pandoc < 0.85 or office < 0.9:
                failures.append(f"{name}: copied RTF reads as other text")

        pasted = 0
        for file in sorted(os.listdir(os.path.join(corpus, "rtf-lo"))):
            name = os.path.splitext(file)[0]
            oracle = next((os.path.join(corpus, "oracle-lo-text", kind, name + ".txt")
                           for kind in ("docx", "doc")
                           if os.path.exists(os.path.join(corpus, "oracle-lo-text", kind, name + ".txt"))),
                          None)
            if not oracle:
                continue
            with open(os.path.join(corpus, "rtf-lo", file), "rb") as f:
                xclip("-t", "text/rtf", "-i", data=f.read())
            text = subprocess.run([harness, "paste"], env=env, capture_output=True,
                                  timeout=60).stdout.decode("utf-8", "replace")
            opened = subprocess.run([harness, "open", os.path.join(corpus, "rtf-lo", file)],
                                    env=env, capture_output=True,
                                    timeout=60).stdout.decode("utf-8", "replace")
            with open(oracle, encoding="utf-8", errors="replace") as f:
                reference = f.read()
            found, read = share(text, reference), share(opened, reference)
            print(f"{file}: the paste holds {found:.0%} of its oracle's lines, opening it {read:.0%}")
            # The paste reads what opening the file reads; the reader's own
            # distance from the oracle is the reader tests' business.
            if found < read - 0.02:
                failures.append(f"{file}: pasted {found:.0%} of the oracle text, opened {read:.0%}")
            pasted += 1
            if pasted == 5:
                break
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED:", failure)
    if failures:
        return 1
    print("all clipboard peer checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
