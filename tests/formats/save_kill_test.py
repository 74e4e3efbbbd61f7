#!/usr/bin/env python3
"""Saves through xqvconv killed at random moments, as the program's own saves are:
- over a DOCX with a second hard link, which is written in place: after each kill both names
  hold the old file or the complete new one, or the old one waits whole in a backup beside
  them, which the next save of the file puts back before it writes;
- a web page with two pictures over one with three: after each kill the page is the old one
  or the new one, and every picture it names holds what that page saved; a complete save
  afterwards leaves only the pictures its page names.
5 kills of each kind, 20 with QUILMERE_FULL_CORPUS=1.
usage: save_kill_test.py XQVCONV WORKDIR"""
import hashlib, os, random, re, shutil, struct, subprocess, sys, time, zlib

xqvconv, work = sys.argv[1:3]
trials = 20 if os.environ.get("QUILMERE_FULL_CORPUS") else 5
rnd = random.Random(7)
failures = []


def md5(path):
    with open(path, "rb") as f:
        return hashlib.md5(f.read()).hexdigest()


def png(side, seed):
    """A square PNG of noise, which no compression shrinks."""
    noise = random.Random(seed)
    rows = b"".join(b"\0" + noise.randbytes(side * 3) for _ in range(side))
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                                struct.pack(">I", zlib.crc32(kind + data)))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))


def rtf_with_pictures(path, seeds, paragraphs):
    with open(path, "w") as f:
        f.write("{\\rtf1\\ansi ")
        for seed in seeds:
            f.write("{\\pict\\pngblip\\picw300\\pich300 " + png(300, seed).hex() + "}\\par ")
        f.write("Some words of text in a paragraph of the document.\\par " * paragraphs + "}")


def convert(source, target):
    subprocess.run([xqvconv, source, target], capture_output=True, check=True)


def kill_during(source, target, seconds):
    p = subprocess.Popen([xqvconv, source, target], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    p.kill()
    p.wait()


def timed(action):
    started = time.time()
    action()
    return time.time() - started


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what, flush=True)


shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
small, large = os.path.join(work, "small.rtf"), os.path.join(work, "large.rtf")
with open(small, "w") as f:
    f.write("{\\rtf1\\ansi OLD CONTENT that must survive\\par}")
rtf_with_pictures(large, [1, 2], 2000)

# ---- A DOCX with a second hard link ----
old, new = os.path.join(work, "old.docx"), os.path.join(work, "new.docx")
convert(small, old)
convert(large, new)
# How long a whole save over the linked file takes.
shutil.copy(old, os.path.join(work, "linked.docx"))
os.link(os.path.join(work, "linked.docx"), os.path.join(work, "linked2.docx"))
whole = timed(lambda: convert(large, os.path.join(work, "linked.docx")))
states = {}
for trial in range(trials):
    d = os.path.join(work, "hardlink%d" % trial)
    os.makedirs(d)
    a, b = os.path.join(d, "a.docx"), os.path.join(d, "b.docx")
    shutil.copy(old, a)
    os.link(a, b)
    kill_during(large, a, whole * rnd.uniform(0.4, 1.1))
    backups = [n for n in os.listdir(d) if n.startswith(".a.docx.") and n.endswith(".quilmere-backup")]
    now = md5(a)
    state = "OLD" if now == md5(old) else "NEW" if now == md5(new) else "BACKUP" if backups else "BROKEN"
    states[state] = states.get(state, 0) + 1
    check(os.stat(a).st_nlink == 2 and md5(b) == now, "trial %d: the two names differ" % trial)
    check(state != "BROKEN", "trial %d: %d bytes, neither old nor new, no backup" % (trial, os.path.getsize(a)))
    check(len(backups) <= 1, "trial %d: backups %s" % (trial, backups))
    if backups:
        check(md5(os.path.join(d, backups[0])) == md5(old), "trial %d: the backup is not the old file" % trial)
    # The next save puts the backup back first, so that it cannot undo that save later.
    convert(large, a)
    check(md5(a) == md5(new) and md5(b) == md5(new), "trial %d: the next save is not whole" % trial)
    check(not [n for n in os.listdir(d) if n.endswith(".quilmere-backup")], "trial %d: a backup outlived the next save" % trial)
print("hard-linked DOCX killed:", states, "(a whole save takes %.2f s)" % whole, flush=True)

# ---- A web page over another ----
three = os.path.join(work, "three.rtf")
rtf_with_pictures(three, [3, 4, 5], 10)
two = os.path.join(work, "two.rtf")
rtf_with_pictures(two, [6, 7], 10)


def named_pictures(page):
    with open(page, encoding="utf-8") as f:
        return re.findall(r'src="out_files/([^"]+)"', f.read())


def picture_sums(folder, page):
    return {n: md5(os.path.join(folder, "out_files", n)) for n in named_pictures(page)}


# What the old page and the new page saved over it are when nothing stops them.
ref = os.path.join(work, "reference")
os.makedirs(ref)
ref_page = os.path.join(ref, "out.html")
convert(three, ref_page)
old_page, old_pictures = md5(ref_page), picture_sums(ref, ref_page)
whole = timed(lambda: convert(two, ref_page))
new_page, new_pictures = md5(ref_page), picture_sums(ref, ref_page)
check(len(old_pictures) == 3 and len(new_pictures) == 2, "the reference pages name %d and %d pictures"
      % (len(old_pictures), len(new_pictures)))
check(sorted(n for n in os.listdir(os.path.join(ref, "out_files")) if not n.startswith(".")) ==
      sorted(new_pictures), "the smaller page's folder keeps other pictures")
states = {}
for trial in range(trials):
    d = os.path.join(work, "page%d" % trial)
    os.makedirs(d)
    page = os.path.join(d, "out.html")
    convert(three, page)
    kill_during(two, page, whole * rnd.uniform(0.4, 1.1))
    now = md5(page)
    state = "OLD" if now == old_page else "NEW" if now == new_page else "BROKEN"
    states[state] = states.get(state, 0) + 1
    check(state != "BROKEN", "trial %d: the page is neither the old nor the new one" % trial)
    if state != "BROKEN":
        expected = old_pictures if state == "OLD" else new_pictures
        check(picture_sums(d, page) == expected, "trial %d: the %s page shows other pictures" % (trial, state))
    convert(two, page)
    left = sorted(n for n in os.listdir(os.path.join(d, "out_files")) if not n.startswith("."))
    check(left == sorted(named_pictures(page)), "trial %d: after a whole save the folder holds %s" % (trial, left))
print("web page killed:", states, "(a whole save takes %.2f s)" % whole, flush=True)

if failures:
    sys.exit(1)
print("all save-kill checks passed")
