#!/usr/bin/env python3
"""The simplifier's figures, from what bench/simplify.sh left in DIR, against the limits.

    simplify_report.py DIR

DIR holds, per map M (elevation, hills, terraces, noise):
    r1/M_0.obj, r4/M_0.obj        vorn-terrain's geometry files at /R1 and /R4
    rR/M_E.glb                    vorn-terrain-gltf --max-error=E of rR/M_0.obj (E 1 and 0.5),
                                  missing when the converter took no --max-error
    time_rR_M.json                hyperfine: the plain conversion of rR/M_0.obj, then the one
                                  with --max-error=1 (missing without the option)
and delatin.tsv, simplify.tsv (bench/delatin_bench.mjs and simplify_bench on the r1 files:
FILE, MAX_ERROR, TRIANGLES, SECONDS, WORST_ERROR per line) and memory.tsv (M, peak KiB plain,
peak KiB with --max-error=1 or "-", geometry file bytes). Prints every figure; exits 1 when a
limit is missed or a figure is missing:
    triangles  /R1 <= 1.15 x delatin's count of the whole image, /R4 <= 1.30 x, at E 1 and 0.5;
    time       simplify_room alone faster than delatin on the same heights; the conversion with
               --max-error=1 at most 2 x the plain one;
    memory     the converter's peak with --max-error=1 at most 3 x the geometry file (the plain
               conversion needs about 2 x).
Standard library only.
"""
import json
import os
import struct
import sys

MAPS = ["elevation", "hills", "terraces", "noise"]
ERRORS = ["1", "0.5"]
FULL_MESH = 2 * 255 * 255  # triangles of a hole-free 256 x 256 image
ROOM_LIMITS = {1: 1.15, 4: 1.30}
TIME_LIMIT = 2.0
MEMORY_LIMIT = 3.0


def glb_triangles(path):
    """Triangles of every triangle primitive of the .glb at `path`, or None when it is missing."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as glb:
        data = glb.read()
    length, kind = struct.unpack("<II", data[12:20])
    if data[:4] != b"glTF" or kind != 0x4E4F534A:
        sys.exit(f"{path}: no binary glTF")
    document = json.loads(data[20:20 + length])
    triangles = 0
    for mesh in document.get("meshes", []):
        for primitive in mesh["primitives"]:
            if primitive.get("mode", 4) == 4:
                triangles += document["accessors"][primitive["indices"]]["count"] // 3
    return triangles


def read_table(path):
    """(map, max error) -> (triangles, seconds, worst error), from a tab-separated figures file."""
    table = {}
    if os.path.exists(path):
        for line in open(path):
            file, error, triangles, seconds, worst = line.split("\t")
            name = os.path.basename(file).removesuffix("_0.obj")
            table[name, f"{float(error):g}"] = (int(triangles), float(seconds), float(worst))
    return table


def verdict(met):
    return "met" if met else "NOT met"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: simplify_report.py DIR")
    folder = sys.argv[1]
    delatin = read_table(os.path.join(folder, "delatin.tsv"))
    ours = read_table(os.path.join(folder, "simplify.tsv"))
    missing = []
    missed = []

    print(f"Triangles of the four hole-free 256 x 256 maps (the full mesh has {FULL_MESH}; kept is"
          " delatin's share of it):")
    print(f"  {'map':<10} {'E':>3} {'delatin':>8} {'kept':>6} {'/R1':>8} {'ratio':>6} {'/R4':>8} "
          f"{'ratio':>6}   {'simplify_room /R1':>17}")
    for name in MAPS:
        for error in ERRORS:
            theirs = delatin.get((name, error), (None,))[0]
            step = ours.get((name, error), (None,))[0]
            row = f"  {name:<10} {error:>3} {theirs if theirs else '-':>8}"
            row += f" {theirs / FULL_MESH:>6.1%}" if theirs else f" {'':>6}"
            for rooms, limit in ROOM_LIMITS.items():
                count = glb_triangles(os.path.join(folder, f"r{rooms}", f"{name}_{error}.glb"))
                if count is None or theirs is None:
                    row += f" {'-':>8} {'':>6}"
                    missing.append("triangle counts of the converter's .glb files")
                    continue
                ratio = count / theirs
                row += f" {count:>8} {ratio:>6.3f}"
                if ratio > limit:
                    missed.append(f"{name} /R{rooms} at {error}: {ratio:.3f} x delatin > {limit}")
            row += f"   {step if step is not None else '-':>17}"
            print(row)
    print(f"  limits: /R1 <= {ROOM_LIMITS[1]} x delatin, /R4 <= {ROOM_LIMITS[4]} x delatin "
          f"(delatin on the whole image's heights)")

    print("\nThe simplification alone, in process, best of the rounds (ms), /R1:")
    print(f"  {'map':<10} {'E':>3} {'simplify_room':>13} {'delatin':>8} {'ratio':>6} "
          f"{'worst error':>11}")
    for name in MAPS:
        for error in ERRORS:
            if (name, error) not in ours or (name, error) not in delatin:
                missing.append("in-process times")
                continue
            step, theirs = ours[name, error][1], delatin[name, error][1]
            print(f"  {name:<10} {error:>3} {step * 1e3:>13.2f} {theirs * 1e3:>8.2f} "
                  f"{step / theirs:>6.3f} {ours[name, error][2]:>11.3f}")
            if ours[name, error][2] > float(error) + 1e-6:
                missed.append(f"{name} at {error}: a sample {ours[name, error][2]:.3f} away")
            if step >= theirs:
                missed.append(f"{name} at {error}: simplify_room {step / theirs:.3f} x delatin")
    print("  limit: simplify_room faster than delatin (ratio < 1); worst error is the largest "
          "vertical distance\n  from a sample to the simplified surface, checked at every sample")

    print("\nThe whole conversion, median of hyperfine's runs (ms):")
    print(f"  {'map':<10} {'rooms':>5} {'plain':>8} {'E = 1':>8} {'ratio':>6}")
    for name in MAPS:
        for rooms in ROOM_LIMITS:
            path = os.path.join(folder, f"time_r{rooms}_{name}.json")
            if not os.path.exists(path):
                missing.append("conversion times")
                continue
            plain, simplified = (result["median"] for result in json.load(open(path))["results"])
            ratio = simplified / plain
            print(f"  {name:<10} {rooms:>5} {plain * 1e3:>8.1f} {simplified * 1e3:>8.1f} "
                  f"{ratio:>6.2f}")
            if ratio > TIME_LIMIT:
                missed.append(f"{name} /R{rooms}: conversion {ratio:.2f} x the plain one")
    print(f"  limit: --max-error=1 at most {TIME_LIMIT} x the plain conversion of the same file")

    print("\nPeak resident memory of vorn-terrain-gltf on the /R1 files (GNU time, KiB):")
    print(f"  {'map':<10} {'geometry':>8} {'plain':>8} {'ratio':>6} {'E = 1':>8} {'ratio':>6}")
    memory_path = os.path.join(folder, "memory.tsv")
    for line in open(memory_path) if os.path.exists(memory_path) else []:
        name, plain, simplified, geometry = line.split()
        kib = int(geometry) / 1024
        row = f"  {name:<10} {kib:>8.0f} {plain:>8} {int(plain) / kib:>6.2f}"
        if simplified == "-":
            missing.append("peak memory with --max-error")
            print(row + f" {'-':>8}")
            continue
        ratio = int(simplified) / kib
        print(row + f" {simplified:>8} {ratio:>6.2f}")
        if ratio > MEMORY_LIMIT:
            missed.append(f"{name}: peak memory {ratio:.2f} x the geometry file")
    print(f"  limit: with --max-error=1 at most {MEMORY_LIMIT} x the geometry file")

    for what in dict.fromkeys(missing):
        print(f"missing: {what}")
    for what in missed:
        print(f"limit NOT met: {what}")
    print("\nall limits met" if not missing and not missed else
          f"\n{len(missed)} limits not met, {len(dict.fromkeys(missing))} kinds of figure missing")
    return 0 if not missing and not missed else 1


sys.exit(main())
