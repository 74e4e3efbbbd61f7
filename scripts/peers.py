"""What the comparisons with other programs share: which corpus files they
take, and what a missing tool means.

Each comparison over the corpus names its usual stride, every Nth file of a
folder in name order; QUILMERE_PEER_THINNING=K takes every N*Kth file (CI on
a small machine) where the comparison allows it, QUILMERE_FULL_CORPUS every
file. The same files run every time, and their names are printed.

A tool that is not installed skips the comparison (exit 77), or fails it
where QUILMERE_REQUIRE_TOOLS says scripts/install-deps installed every tool.
"""
import os
import shutil
import subprocess
import sys

SKIP = 77


def missing(tools):
    return [tool for tool in tools if not shutil.which(tool)]


def exit_without(tools):
    """Ends the run when one of `tools` is not installed."""
    absent = missing(tools)
    if not absent:
        return
    required = bool(os.environ.get("QUILMERE_REQUIRE_TOOLS"))
    print(("FAILED" if required else "SKIPPED") + ": not installed: " + ", ".join(absent))
    sys.exit(1 if required else SKIP)


def exit_without_face(family, face):
    """Ends the run unless fontconfig gives `face` for `family`: a comparison
    meant for a particular set of fonts (tests/fonts) on a machine without
    them. scripts/install-deps installs them, so they are required with the
    tools."""
    found = subprocess.run(["fc-match", "-f", "%{family[0]}", family], capture_output=True,
                           text=True).stdout if shutil.which("fc-match") else ""
    if found == face:
        return
    required = bool(os.environ.get("QUILMERE_REQUIRE_TOOLS"))
    print(("FAILED" if required else "SKIPPED") +
          f": fontconfig gives {found or 'nothing'} for {family}, not {face}")
    sys.exit(1 if required else SKIP)


def stride(usual, thinnable=True):
    """A comparison that asserts a share over its whole sample is not
    thinnable: fewer files would move the figure, not the code."""
    if os.environ.get("QUILMERE_FULL_CORPUS"):
        return 1
    try:
        thinning = max(int(os.environ.get("QUILMERE_PEER_THINNING", "1")), 1)
    except ValueError:
        thinning = 1
    return max(usual, 1) * (thinning if thinnable else 1)


def sample(files, usual, what, thinnable=True):
    """Every stride(usual)th of the files in name order, printed under `what`."""
    files = sorted(files, key=str)
    step = stride(usual, thinnable)
    picked = files[::step]
    names = " ".join(os.path.join(os.path.basename(os.path.dirname(str(f))), os.path.basename(str(f)))
                     for f in picked)
    print(f"{what}: {len(picked)} of {len(files)} files (every {step}): {names}", flush=True)
    return picked
