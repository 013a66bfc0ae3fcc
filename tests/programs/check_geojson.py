#!/usr/bin/env python3
"""eclmap's GeoJSON files checked as GeoJSON (RFC 7946) with shapely, and the bands of its maps.

Usage: check_geojson.py ECLMAP ECLSUN EPHEMERIS_DIR

Runs eclmap (its default run, with the almanac conventions) and then eclsun with the same
conventions (almanac.ini) on EPHEMERIS_DIR/orbixp.bin in a temporary folder, then checks every
eclmapYYYY.geojson: a FeatureCollection; per central eclipse of epolis.txt in the map's years a
central line and a path polygon (or one point where the axis misses the Earth), per non-central
one ("An", "Tn") the polygon of the region its shadow covers, with the documented properties and
"central" true or false as the catalogue types it; every polygon valid, its rings closed and
anticlockwise; every coordinate inside [-180, 180] x [-90, 90]; every central line inside its
path polygon. In the SVG map beside
each file every band (on the world map and in the polar insets) is a valid polygon in the
picture's pixels: it does not cross itself.
"""
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

from shapely.geometry import Polygon, shape

PROPERTIES = {"date": str, "type": str, "central": bool, "greatest_ut": str, "saros": int, "gamma": float,
              "duration_s": int, "width_km": float, "path_width_km": float, "feature": str}
CENTRAL_CODES = {"  A  ": "annular", "  T  ": "total", "  AT ": "annular-total"}
NON_CENTRAL_CODES = {"  An ": "annular", "  Tn ": "total"}
# Coordinates have five decimals; a central point on the ring may round out by that much.
ROUNDING = 1e-4


def mapped_eclipses(report):
    """The central and non-central total and annular eclipses of epolis.txt: date -> (type, central)."""
    found = {}
    for line in report.splitlines():
        if len(line) < 35 or line[4] != "." or line[7] != ".":
            continue
        code = line[24:29]
        day, month, year = int(line[0:4]), line[5:7], line[8:12]
        if code in CENTRAL_CODES:
            found[f"{year}-{month}-{day:02d}"] = (CENTRAL_CODES[code], True)
        elif code in NON_CENTRAL_CODES:
            found[f"{year}-{month}-{day:02d}"] = (NON_CENTRAL_CODES[code], False)
    return found


def positions(geometry):
    kind, coords = geometry["type"], geometry["coordinates"]
    if kind == "Point":
        return [coords]
    if kind == "LineString":
        return coords
    if kind == "MultiLineString":
        return [p for line in coords for p in line]
    if kind == "Polygon":
        return [p for ring in coords for p in ring]
    return [p for polygon in coords for ring in polygon for p in ring]


def check_file(path, expected, failures):
    data = json.loads(path.read_text())
    if data.get("type") != "FeatureCollection":
        failures.append(f"{path.name}: not a FeatureCollection")
        return 0, 0
    lines, paths, points = {}, {}, {}
    for feature in data["features"]:
        props = feature["properties"]
        name = f"{path.name} {props.get('date')} {props.get('feature')}"
        for key, kind in PROPERTIES.items():
            if not isinstance(props.get(key), kind):
                failures.append(f"{name}: property {key} missing or not {kind.__name__}")
        if not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", props["greatest_ut"]) or \
                not props["greatest_ut"].startswith(props["date"]):
            failures.append(f"{name}: greatest_ut {props['greatest_ut']}")
        geometry = feature["geometry"]
        for lon, lat in positions(geometry):
            if not (-180 <= lon <= 180 and -90 <= lat <= 90):
                failures.append(f"{name}: position {lon} {lat} outside the range")
        kind = props["feature"]
        if kind == "central_line":
            if geometry["type"] not in ("LineString", "MultiLineString"):
                failures.append(f"{name}: geometry {geometry['type']}")
            lines[props["date"]] = shape(geometry)
        elif kind == "path":
            if geometry["type"] not in ("Polygon", "MultiPolygon"):
                failures.append(f"{name}: geometry {geometry['type']}")
            polygons = [geometry["coordinates"]] if geometry["type"] == "Polygon" else geometry["coordinates"]
            for polygon in polygons:
                for ring in polygon:
                    if ring[0] != ring[-1] or len(ring) < 4:
                        failures.append(f"{name}: ring not closed")
            polygon = shape(geometry)
            if not polygon.is_valid:
                from shapely.validation import explain_validity
                failures.append(f"{name}: invalid polygon: {explain_validity(polygon)}")
            if any(not p.exterior.is_ccw for p in getattr(polygon, "geoms", [polygon])):
                failures.append(f"{name}: exterior ring not anticlockwise")
            paths[props["date"]] = polygon
        elif kind == "greatest_eclipse":
            points[props["date"]] = props["type"]
        else:
            failures.append(f"{name}: unknown feature")
        if props["date"] in expected and (props["type"], props["central"]) != expected[props["date"]]:
            failures.append(f"{name}: type {props['type']} central {props['central']}, "
                            f"the catalogue says {expected[props['date']]}")
    regions = {d for d in paths if d in expected and not expected[d][1]}
    if set(lines) != set(paths) - regions:
        failures.append(f"{path.name}: central lines {sorted(set(lines) ^ (set(paths) - regions))} without path or the other way")
    if set(lines) | set(points) | regions != set(expected):
        failures.append(f"{path.name}: eclipses {sorted((set(lines) | set(points) | regions) ^ set(expected))} "
                        "differ from epolis.txt")
    for date, line in lines.items():
        if date in paths and not paths[date].buffer(ROUNDING).covers(line):
            outside = line.difference(paths[date]).length / max(line.length, 1e-12)
            failures.append(f"{path.name} {date}: central line leaves its path ({outside:.1%} of its length)")
    return len(lines) + len(points), len(regions)


def check_map_bands(svg, name, failures):
    """Every band polygon of a map, in pixels, valid; answers how many there are."""
    bands = re.findall(r'<polygon points="([^"]*)"', svg)
    for points in bands:
        ring = [tuple(float(v) for v in p.split(",")) for p in points.split()]
        if len(ring) < 3 or not Polygon(ring).is_valid:
            failures.append(f"{name}: a band crosses itself near {ring[0]}")
    return len(bands)


def main():
    eclmap, eclsun, ephemeris_dir = (str(pathlib.Path(a).resolve()) for a in sys.argv[1:4])
    with tempfile.TemporaryDirectory(prefix="geojson") as work:
        work = pathlib.Path(work)
        shutil.copy(pathlib.Path(ephemeris_dir) / "orbixp.bin", work / "orbixp.bin")
        subprocess.run([eclmap], cwd=work, check=True, stdout=subprocess.DEVNULL)
        (work / "almanac.ini").write_text("1\n")
        subprocess.run([eclsun], cwd=work, check=True, stdout=subprocess.DEVNULL)
        catalogue = mapped_eclipses((work / "epolis.txt").read_text())
        failures, eclipses, regions, bands, files = [], 0, 0, 0, sorted(work.glob("eclmap*.geojson"))
        if not files:
            failures.append("no GeoJSON file")
        for path in files:
            first = int(path.stem[6:])
            svg = (work / (path.stem + ".svg")).read_text()
            last = int(re.search(r"<title>Central solar eclipses \d+-(\d+)</title>", svg).group(1))
            expected = {d: t for d, t in catalogue.items() if first <= int(d[:4]) <= last}
            central, non_central = check_file(path, expected, failures)
            eclipses += central
            regions += non_central
            bands += check_map_bands(svg, path.stem + ".svg", failures)
        for f in failures:
            print(f)
        print(f"{len(files)} GeoJSON files, {eclipses} central eclipses, {regions} non-central regions, {bands} drawn bands, "
              f"{len(failures)} failures")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
