#!/usr/bin/env python3
"""Differential check of `ncferry plot --json` against an independent interpreter: LinuxCNC's
rs274 (Debian package linuxcnc-uspace), which prints the canonical moves of a program. Both read
the same programs, a few written by hand and many generated in the subset the two dialects share
(lines and arcs by I/J/K and R in three planes, helices, full circles, G90/G91, G20/G21, drilling
cycles, dwells); the unit, the extents and the feed and rapid lengths must agree, within what the
printed decimals allow.

Where the dialects differ the programs keep out of the way: LinuxCNC retracts to the R plane by
default (G99), Fanuc to the initial level (G98), so every cycle names its own; LinuxCNC's boring
and tapping go out at feed to the clearance level under G98, Fanuc's to the R plane, so those run
under G99; pecking cycles peck by a fixed retract there, so their Q is the whole depth; P is
seconds there, milliseconds here (only times differ, which are not compared).

Usage: bench/toolpath_reference.py [--programs N] [--seed S] [--ncferry PATH] [--rs274 PATH]
                                  [--fetch]
  --fetch  downloads linuxcnc-uspace with apt-get (no installation) and unpacks it into
           build/reference, for machines where it is not installed.
Without rs274 it says so and exits 0. Disagreeing programs are kept in build/reference/failed.
"""
import argparse
import glob
import json
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(ROOT, "build", "reference")
MM_PER_INCH = 25.4


# --- The reference ------------------------------------------------------------------------

def fetch():
    """apt-get download of the reference and the library it needs beyond a build machine's."""
    debs = os.path.join(WORK, "debs")
    os.makedirs(debs, exist_ok=True)
    for package in ("linuxcnc-uspace", "libboost-python1.74.0"):
        if not glob.glob(os.path.join(debs, package + "_*.deb")):
            subprocess.run(["apt-get", "download", package], cwd=debs, check=True)
    for deb in glob.glob(os.path.join(debs, "*.deb")):
        subprocess.run(["dpkg-deb", "-x", deb, os.path.join(WORK, "root")], check=True)


def find_rs274(given):
    """The rs274 program and the environment it runs in, or None."""
    env = dict(os.environ)
    if given:
        return given, env
    found = shutil.which("rs274")
    if found:
        return found, env
    unpacked = os.path.join(WORK, "root", "usr", "bin", "rs274")
    if os.path.exists(unpacked):
        libs = [os.path.join(WORK, "root", "usr", "lib"),
                os.path.join(WORK, "root", "usr", "lib", "x86_64-linux-gnu")]
        env["LD_LIBRARY_PATH"] = ":".join(libs + [env.get("LD_LIBRARY_PATH", "")])
        return unpacked, env
    return None, env


CANON = re.compile(r"^\s*\d+\s+N\S*\s+([A-Z_0-9]+)\((.*)\)\s*$")


class Figures:
    """Extents and lengths of a toolpath, in one unit, with how far rounding may move them."""

    def __init__(self, unit):
        self.unit = unit
        self.min = None
        self.max = None
        self.feed = 0.0
        self.rapid = 0.0
        self.slack = 0.0  # the lengths' possible error from the decimals printed
        self.point_slack = 0.0  # the extents', an arc's centre and radius being rounded too

    def add(self, p):
        if self.min is None:
            self.min, self.max = list(p), list(p)
        else:
            self.min = [min(a, b) for a, b in zip(self.min, p)]
            self.max = [max(a, b) for a, b in zip(self.max, p)]


def reference_figures(output, unit):
    """Figures from rs274's canonical moves; None and the complaint when it refused the program."""
    fig = Figures(unit)
    pos = [0.0, 0.0, 0.0]
    canon_unit = "mm"
    plane = "XY"
    for line in output.splitlines():
        m = CANON.match(line)
        if not m:
            if line.strip() and line.strip() != "executing":
                return None, line.strip()
            continue
        name, args = m.group(1), m.group(2)
        if name == "USE_LENGTH_UNITS":
            canon_unit = "in" if "INCHES" in args else "mm"
            continue
        if name == "SELECT_PLANE":
            plane = args.replace("CANON_PLANE_", "")
            continue
        if name not in ("STRAIGHT_TRAVERSE", "STRAIGHT_FEED", "ARC_FEED"):
            continue
        to_unit = 1.0
        if canon_unit != unit:
            to_unit = MM_PER_INCH if canon_unit == "in" else 1 / MM_PER_INCH
        step = 0.00005 * to_unit  # half the last decimal printed
        v = [float(a) * to_unit for a in args.split(",")]
        if fig.min is None:
            fig.add(pos)
        if name != "ARC_FEED":
            end = v[0:3]
            length = math.dist(pos, end)
            if name == "STRAIGHT_TRAVERSE":
                fig.rapid += length
            else:
                fig.feed += length
            fig.slack += 4 * step
            fig.point_slack = max(fig.point_slack, 2 * step)
            fig.add(end)
            pos = end
            continue
        # ARC_FEED(first end, second end, first centre, second centre, turns, axis end, ...)
        u, w_axis = {"XY": ((0, 1), 2), "XZ": ((2, 0), 1), "YZ": ((1, 2), 0)}[plane]
        end = list(pos)
        end[u[0]], end[u[1]], end[w_axis] = v[0], v[1], v[5]
        cu, cv = v[2], v[3]
        turns = int(round(v[4] / to_unit))
        radius = math.hypot(pos[u[0]] - cu, pos[u[1]] - cv)
        a0 = math.atan2(pos[u[1]] - cv, pos[u[0]] - cu)
        a1 = math.atan2(end[u[1]] - cv, end[u[0]] - cu)
        sweep = (a1 - a0) % (2 * math.pi) if turns > 0 else (a0 - a1) % (2 * math.pi)
        if math.hypot(end[u[0]] - pos[u[0]], end[u[1]] - pos[u[1]]) < 4 * step:
            sweep = 2 * math.pi
        sweep += (abs(turns) - 1) * 2 * math.pi
        rise = end[w_axis] - pos[w_axis]
        fig.feed += math.hypot(radius * sweep, rise)
        fig.slack += (sweep + 4) * 4 * step
        fig.point_slack = max(fig.point_slack, 6 * step)
        # The extents: the quarter turns the arc passes, besides its ends.
        for q in range(4):
            angle = q * math.pi / 2
            along = (angle - a0) % (2 * math.pi) if turns > 0 else (a0 - angle) % (2 * math.pi)
            if along > sweep:
                continue
            p = list(pos)
            p[u[0]] = cu + radius * math.cos(angle)
            p[u[1]] = cv + radius * math.sin(angle)
            p[w_axis] = pos[w_axis] + rise * along / sweep
            fig.add(p)
        fig.add(end)
        pos = end
    return fig, None


def run_reference(rs274, env, program_path, tool_table):
    r = subprocess.run([rs274, "-t", tool_table, "-g", program_path], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60, check=False)
    return r.stdout.decode("utf-8", "replace")


def run_ncferry(ncferry, program_path, svg_path):
    r = subprocess.run([ncferry, "plot", "--json", "-o", svg_path, program_path],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120, check=False)
    if r.returncode != 0:
        raise RuntimeError("ncferry plot failed: " + r.stderr.decode("utf-8", "replace"))
    return json.loads(r.stdout)


# --- The programs -------------------------------------------------------------------------

HAND = {
    # The faults an independent interpreter found, each its smallest program.
    "full_circle_after_g91": "G21 G90 G17\nG0 X0 Y48.526\nG91 G0 Y-34.775\nG90 G3 X0 Y13.751 I5 J0 F100\nM2\n",
    "g10_moves_nothing": "G10 L2 P2 X-160 Y0 Z-230\nG0 X1\nM2\n",
    "g85_feeds_out": "G0 Z20\nG99 G85 X10 Y0 Z-5 R2 F100\nG80\nM2\n",
    "g89_feeds_out": "G0 Z20\nG99 G89 X10 Y0 Z-5 R2 P1 F100\nG80\nM2\n",
    "g84_taps_out": "M3 S500\nG0 Z20\nG99 G84 X10 Y0 Z-5 R2 F100\nG80\nM2\n",
    "g86_rapids_out": "M3 S500\nG0 Z20\nG98 G86 X10 Y0 Z-5 R2 P1 F100\nX20\nG80\nM2\n",
    "move_before_g20": "G0 X25.4 Y0\nG20\nG1 X2 F10\nM2\n",
    "closing_percent": "%\nG0 X10\n%\nG0 X100\n",
    "dwell_then_move": "G04 P.001 G0 X1 Y1\nM2\n",
}


def first_unit(text):
    """The unit of a program's figures: that of its first G20 or G21, else mm."""
    m = re.search(r"\bG(20|21)\b", text)
    return "in" if m and m.group(1) == "20" else "mm"


def pocket():
    """docs/POCKET.NC, its program number aside (an O word is a subroutine label there)."""
    with open(os.path.join(ROOT, "docs", "POCKET.NC"), encoding="ascii") as f:
        return "".join(line for line in f if not line.startswith("O"))


class Generator:
    """A random program in the shared subset. Positions are kept in whole 0.0001 steps of the
    modal unit, so that the arcs it writes end on their circles."""

    PLANES = {17: ((0, 1), 2, "IJ"), 18: ((2, 0), 1, "KI"), 19: ((1, 2), 0, "JK")}

    def __init__(self, rng):
        self.rng = rng
        self.lines = []
        self.unit = rng.choice(["mm", "in"])
        self.pos = [0, 0, 0]  # in 0.0001 of the modal unit
        self.absolute = True
        self.plane = 17
        self.motion = None

    def span(self):
        return 1_000_000 if self.unit == "mm" else 40_000  # 100 mm, 4 in

    def scale(self, mm):
        """A length of `mm` millimetres in steps of the modal unit."""
        return int(mm * 10_000 if self.unit == "mm" else mm / MM_PER_INCH * 10_000)

    @staticmethod
    def number(steps):
        return "%.4f" % (steps / 10_000)

    def coordinate(self, axis, target):
        value = target if self.absolute else target - self.pos[axis]
        return "XYZ"[axis] + self.number(value)

    def program(self, lines):
        self.lines = ["G21" if self.unit == "mm" else "G20", "G90 G17 G94 F500", "M3 S1000"]
        for _ in range(lines):
            self.rng.choices([self.straight, self.arc_by_centre, self.arc_by_radius, self.cycle, self.mode,
                              self.units, self.dwell], weights=[30, 20, 15, 8, 8, 3, 3])[0]()
        self.lines.append("M2")
        return "\n".join(self.lines) + "\n", "mm" if self.lines[0] == "G21" else "in"

    def straight(self):
        code = self.rng.choice([0, 1])
        axes = self.rng.sample(range(3), self.rng.randint(1, 3))
        words = [] if code == self.motion and self.rng.random() < 0.5 else ["G%d" % code]
        for a in sorted(axes):
            target = self.rng.randint(-self.span(), self.span())
            words.append(self.coordinate(a, target))
            self.pos[a] = target
        self.motion = code
        self.lines.append(" ".join(words))

    def set_plane(self, words):
        plane = self.rng.choice([17, 17, 18, 19])
        if plane != self.plane or self.rng.random() < 0.2:
            words.append("G%d" % plane)
        self.plane = plane
        return self.PLANES[plane]

    def arc_by_centre(self):
        words, before = [], self.plane
        (u, v), w, letters = self.set_plane(words)
        code = self.rng.choice([2, 3])
        words.append("G%d" % code)
        reach = self.span() // 3
        du, dv = self.rng.randint(-reach, reach), self.rng.randint(-reach, reach)
        radius = math.hypot(du, dv)
        if radius < self.scale(1):
            self.plane = before  # the line is not written, nor its plane
            return
        cu, cv = self.pos[u] + du, self.pos[v] + dv
        end = list(self.pos)
        full = self.rng.random() < 0.25
        if not full:
            angle = self.rng.uniform(0, 2 * math.pi)
            end[u] = cu + int(round(radius * math.cos(angle)))
            end[v] = cv + int(round(radius * math.sin(angle)))
        if self.rng.random() < 0.3:
            end[w] = self.pos[w] + self.rng.randint(-self.span() // 10, self.span() // 10)
        for a in sorted({u, v, w}):
            if end[a] != self.pos[a] or (not full and a != w):
                words.append(self.coordinate(a, end[a]))
        for letter, d in zip(letters, (du, dv)):
            if d != 0 or self.rng.random() < 0.5:
                words.append(letter + self.number(d))
        self.lines.append(" ".join(words))
        self.pos = end
        self.motion = code

    def arc_by_radius(self):
        words, before = [], self.plane
        (u, v), w, _ = self.set_plane(words)
        code = self.rng.choice([2, 3])
        words.append("G%d" % code)
        reach = self.span() // 3
        end = list(self.pos)
        end[u] += self.rng.randint(-reach, reach)
        end[v] += self.rng.randint(-reach, reach)
        chord = math.hypot(end[u] - self.pos[u], end[v] - self.pos[v])
        if chord < self.scale(1):
            self.plane = before
            return
        radius = int(math.ceil(chord / 2 * self.rng.uniform(1.05, 3)))
        if self.rng.random() < 0.3:
            radius = -radius  # the longer way round
        if self.rng.random() < 0.2:
            end[w] += self.rng.randint(-self.span() // 10, self.span() // 10)
        for a in sorted({u, v, w}):
            if end[a] != self.pos[a]:
                words.append(self.coordinate(a, end[a]))
        words.append("R" + self.number(radius))
        self.lines.append(" ".join(words))
        self.pos = end
        self.motion = code

    def cycle(self):
        # Drilling is in the XY plane, from an initial level above the R plane.
        code = self.rng.choice([81, 82, 83, 73, 84, 85, 86, 89])
        feeds_out = code in (84, 85, 89)
        retract = 99 if feeds_out or self.rng.random() < 0.5 else 98
        r = self.rng.randint(-self.span() // 10, self.span() // 10)
        initial = r + self.rng.randint(0, self.span() // 10)
        bottom = r - self.rng.randint(self.scale(0.5), self.span() // 10)
        lead = "G17" if self.plane != 17 else ""
        self.plane = 17
        self.lines.append((lead + " G0 " + self.coordinate(2, initial)).strip())
        self.pos[2] = initial
        extra = ""
        if code in (83, 73):
            extra = " Q" + self.number(initial - bottom + self.scale(1))
        if code in (82, 86, 89):
            extra += " P1"
        holes = self.rng.randint(1, 4)
        if self.absolute and self.rng.random() < 0.7:
            for n in range(holes):
                x = self.rng.randint(-self.span(), self.span())
                y = self.rng.randint(-self.span(), self.span())
                if n == 0:
                    self.lines.append("G%d G%d X%s Y%s Z%s R%s%s" % (retract, code, self.number(x), self.number(y),
                                                                   self.number(bottom), self.number(r), extra))
                else:
                    self.lines.append("X%s Y%s" % (self.number(x), self.number(y)))
                self.pos[0], self.pos[1] = x, y
        else:
            # Incremental: R from the initial level, Z from R, L holes a step apart.
            dx = self.rng.randint(-self.span() // 10, self.span() // 10)
            dy = self.rng.randint(-self.span() // 10, self.span() // 10)
            self.lines.append("G91 G%d G%d X%s Y%s Z%s R%s L%d%s" % (
                retract, code, self.number(dx), self.number(dy), self.number(bottom - r),
                self.number(r - initial), holes, extra))
            if self.absolute:
                self.lines.append("G90")
            self.pos[0] += dx * holes
            self.pos[1] += dy * holes
        self.lines.append("G80")
        self.pos[2] = initial if retract == 98 else r
        self.motion = None

    def mode(self):
        self.absolute = not self.absolute
        self.lines.append("G90" if self.absolute else "G91")

    def units(self):
        # The position in the new unit is off the grid: an absolute move puts it back on.
        self.unit = "in" if self.unit == "mm" else "mm"
        self.lines.append("G20" if self.unit == "in" else "G21")
        target = [self.rng.randint(-self.span(), self.span()) for _ in range(3)]
        self.lines.append("G90 G0 X%s Y%s Z%s" % tuple(self.number(t) for t in target))
        if not self.absolute:
            self.lines.append("G91")
        self.pos = target
        self.motion = 0

    def dwell(self):
        self.lines.append("G4 P%d" % self.rng.randint(0, 3))


# --- The comparison -----------------------------------------------------------------------

def compare(mine, ref):
    """What differs between ncferry's JSON and the reference's figures."""
    if mine["unit"] != ref.unit:
        return ["unit %s, reference %s" % (mine["unit"], ref.unit)]
    printed = 0.0005 if ref.unit == "mm" else 0.00005
    differences = []
    if ref.min is None or "extents" not in mine:
        if (ref.min is None) != ("extents" not in mine):
            differences.append("extents %s, reference %s" % (mine.get("extents"), ref.min and [ref.min, ref.max]))
    else:
        for name, got, want in (("min", mine["extents"]["min"], ref.min), ("max", mine["extents"]["max"], ref.max)):
            for axis, g, w in zip("XYZ", got, want):
                if abs(g - w) > printed + ref.point_slack + 1e-6 * abs(w):
                    differences.append("%s %s %.4f, reference %.4f" % (axis, name, g, w))
    for name, got, want in (("feed", mine["feedLength"], ref.feed), ("rapid", mine["rapidLength"], ref.rapid)):
        if abs(got - want) > 2 * printed + ref.slack + 1e-7 * abs(want):
            differences.append("%s %.4f, reference %.4f (slack %.4f)" % (name, got, want, ref.slack))
    return differences


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--programs", type=int, default=300, help="generated programs (300)")
    parser.add_argument("--lines", type=int, default=40, help="lines of each (40)")
    parser.add_argument("--seed", type=int, default=25)
    parser.add_argument("--ncferry", default=os.path.join(ROOT, "build", "test", "src", "cli", "ncferry"))
    parser.add_argument("--rs274")
    parser.add_argument("--fetch", action="store_true")
    args = parser.parse_args()

    if args.fetch:
        fetch()
    rs274, env = find_rs274(args.rs274)
    if rs274 is None:
        print("rs274 not found (apt-get install linuxcnc-uspace, or --fetch): the check is skipped")
        return 0
    if not os.access(rs274, os.X_OK):
        print("no rs274 at %s" % rs274, file=sys.stderr)
        return 2
    if not os.access(args.ncferry, os.X_OK):
        print("no ncferry at %s (build it, or give --ncferry)" % args.ncferry, file=sys.stderr)
        return 2

    os.makedirs(WORK, exist_ok=True)
    failed_dir = os.path.join(WORK, "failed")
    shutil.rmtree(failed_dir, ignore_errors=True)
    programs = [(name, text, first_unit(text)) for name, text in HAND.items()]
    programs.append(("pocket", pocket(), "mm"))
    rng = random.Random(args.seed)
    for n in range(args.programs):
        text, unit = Generator(rng).program(args.lines)
        programs.append(("generated_%04d" % n, text, unit))

    agreed, refused, problems, differ = 0, [], [], []
    with tempfile.TemporaryDirectory(dir=WORK) as work:
        tools = os.path.join(work, "tool.tbl")
        with open(tools, "w", encoding="ascii") as f:
            f.write("T1 P1 D6 Z0 ;\nT2 P2 D8 Z0 ;\n")
        for name, text, unit in programs:
            path = os.path.join(work, name + ".ngc")
            with open(path, "w", encoding="ascii") as f:
                f.write(text)
            ref, complaint = reference_figures(run_reference(rs274, env, path, tools), unit)
            if ref is None:
                refused.append((name, complaint))
                continue
            mine = run_ncferry(args.ncferry, path, os.path.join(work, "out.svg"))
            if mine["problems"]:
                problems.append((name, mine["problems"][0]))
                continue
            differences = compare(mine, ref)
            if differences:
                os.makedirs(failed_dir, exist_ok=True)
                shutil.copy(path, failed_dir)
                differ.append((name, differences))
            else:
                agreed += 1

    print("reference: %s" % rs274)
    print("programs: %d (%d written by hand, %d generated with seed %d)" % (
        len(programs), len(HAND) + 1, args.programs, args.seed))
    print("agree: %d" % agreed)
    print("refused by the reference: %d" % len(refused))
    for name, complaint in refused:
        print("  %s: %s" % (name, complaint))
    print("ncferry listed a problem: %d" % len(problems))
    for name, problem in problems:
        print("  %s: line %d: %s" % (name, problem["line"], problem["text"]))
    print("disagree: %d%s" % (len(differ), " (programs kept in %s)" % failed_dir if differ else ""))
    for name, differences in differ:
        print("  %s: %s" % (name, "; ".join(differences)))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
