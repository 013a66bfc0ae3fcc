"""End-to-end tests of the ephris command through its binary, in temporary folders.

Usage: ephris_cli_test.py --ephris BIN --eclsite BIN --ephemeris FILE --root SOURCE_DIR [--build BUILD_DIR]
(unittest arguments may follow "--"). The ephemeris is the end-to-end one (1999 to 2031).
"""
import argparse
import csv
import datetime
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from xml.etree import ElementTree

import icalendar
import jsonschema

ARGS = None
DALLAS = ["--lat", "32.7767", "--lon", "-96.7970", "--zone", "America/Chicago"]
SPAN_2024 = ["--from", "2024-01-01", "--to", "2024-12-31"]
KML = {"kml": "http://www.opengis.net/kml/2.2"}


def run(args, cwd, env_extra=None, ephemeris=True):
    env = dict(os.environ)
    env.pop("EPHRIS_EPHEMERIS", None)
    env.update(env_extra or {})
    command = [ARGS.ephris] + args + (["--ephemeris", ARGS.ephemeris] if ephemeris else [])
    return subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True, timeout=300)


def utc(text):
    return datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))


class Folder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ephris_test_")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def ok(self, args, **kw):
        r = run(args, self.dir, **kw)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")
        return r.stdout


class HelpAndVersion(Folder):
    def test_help_of_the_command_and_every_subcommand(self):
        for sub in ["", "eclipses", "local", "sun", "moon", "twilight", "transits"]:
            with self.subTest(sub=sub):
                r = run(([sub] if sub else []) + ["--help"], self.dir, ephemeris=False)
                self.assertEqual(r.returncode, 0)
                self.assertIn("--help", r.stdout)
                if sub:
                    self.assertIn("--format", r.stdout)
                    self.assertIn("--ephemeris", r.stdout)
                else:
                    self.assertIn("Exit status", r.stdout)
        self.assertEqual(os.listdir(self.dir), [])

    def test_version(self):
        r = run(["--version"], self.dir, ephemeris=False)
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout, r"^ephris \d+\.\d+\.\d+\n$")


class RefusedArguments(Folder):
    CASES = [
        (["local", "--lat", "1", "--lon", "2", "--bogus"], "--bogus"),
        (["local", "--lat", "91", "--lon", "2"], "--lat"),
        (["sun", "--lat", "1", "--lon", "200", "--from", "2024-01-01", "--to", "2024-01-02"], "--lon"),
        (["local", "--lat", "1", "--lon", "2", "--from", "2024-02-30"], "--from"),
        (["local", "--lat", "1", "--lon", "2", "--to", "tomorrow"], "--to"),
        (["local", "--lat", "1", "--lon", "2", "--zone", "Mars/Olympus_Mons"], "--zone"),
        (["sun", "--lat", "1", "--lon", "2", "--from", "2025-01-02", "--to", "2025-01-01"], "--from"),
        (["eclipses", "--from", "2026-01-01", "--to", "2025-01-01"], "--from"),
        (["eclipses", "--format", "ics"], "--format"),
        (["eclipses", "--conventions", "modern"], "--conventions"),
        (["sun", "--lat", "1", "--lon", "2", "--from", "2024-01-01"], "--to"),
        (["local", "--lat", "1", "--lon", "2", "--next", "0"], "--next"),
        (["twilight", "--lat", "1", "--lon", "2", "--from", "2024-01-01", "--to", "2024-01-02", "--altitude", "-95"],
         "--altitude"),
        (["local", "--lat", "1", "--lon", "2", "--from", "1800-01-01", "--to", "1801-01-01"], "--from"),
        ([], "subcommand"),
    ]

    def test_each_is_one_line_and_status_2_with_nothing_written(self):
        for args, named in self.CASES:
            with self.subTest(args=args):
                r = run(args + ["--output", "out.txt"], self.dir)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                self.assertIn(named, r.stderr)
                self.assertEqual(os.listdir(self.dir), [])

    def test_missing_or_damaged_ephemeris_gives_the_files_status(self):
        damaged = os.path.join(self.dir, "short.bin")
        with open(damaged, "wb") as f:
            f.write(b"\0" * 100)
        for file, status in [(os.path.join(self.dir, "none.bin"), 2), (damaged, 100)]:
            for command in (["eclipses", "--output", "out.txt"], ["map", "--out", "maps"]):
                with self.subTest(file=file, command=command[0]):
                    r = subprocess.run([ARGS.ephris] + command + ["--ephemeris", file], cwd=self.dir,
                                       capture_output=True, text=True)
                    self.assertEqual(r.returncode, status, r.stderr)
                    self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                    self.assertIn(file, r.stderr)
                    self.assertEqual(sorted(os.listdir(self.dir)), ["short.bin"])


class Subcommands(Folder):
    def test_every_subcommand_and_format_validates_against_the_schema(self):
        with open(os.path.join(ARGS.root, "docs", "ephris.schema.json"), encoding="utf-8") as f:
            schema = json.load(f)
        site = DALLAS + ["--from", "2024-04-01", "--to", "2024-04-10"]
        commands = {
            "eclipses": ["eclipses"] + SPAN_2024,
            "local": ["local"] + DALLAS + SPAN_2024,
            "sun": ["sun"] + site,
            "moon": ["moon"] + site,
            "twilight": ["twilight"] + site,
            "transits": ["transits", "--from", "2003-01-01", "--to", "2013-01-01"],
        }
        for name, args in commands.items():
            for fmt in ["text", "csv", "json"] + ([] if name == "eclipses" else ["ics"]):
                with self.subTest(command=name, format=fmt):
                    out = self.ok(args + ["--format", fmt])
                    self.assertTrue(out.strip())
                    if fmt == "json":
                        events = json.loads(out)
                        self.assertTrue(events)
                        jsonschema.validate(events, schema)
                    if fmt == "csv":
                        rows = list(csv.reader(io.StringIO(out)))
                        self.assertTrue(all(len(r) == len(rows[0]) for r in rows), name)
                    if fmt == "ics":
                        calendar = icalendar.Calendar.from_ical(out)
                        self.assertTrue(calendar.walk("VEVENT"))

    def test_the_expected_events(self):
        eclipses = json.loads(self.ok(["eclipses", "--solar", "--format", "json"] + SPAN_2024))
        self.assertEqual([(e["type"], e["greatest"]["ut"][:10]) for e in eclipses],
                         [("total", "2024-04-08"), ("annular", "2024-10-02")])
        self.assertEqual(eclipses[0]["saros"], 139)
        self.assertIsInstance(eclipses[0]["saros"], int)
        # The shadow's diameter across its axis and the path's width on the ground (published 197.5 km).
        self.assertEqual(eclipses[0]["width_km"], 186)
        self.assertAlmostEqual(eclipses[0]["path_width_km"], 197.5, delta=0.5)
        # The annular eclipse of 2014-04-29, whose axis misses the Earth, by its canons' type.
        eclipses = json.loads(self.ok(["eclipses", "--solar", "--format", "json", "--from", "2014-01-01", "--to", "2014-12-31"]))
        self.assertEqual([(e["type"], e["greatest"]["ut"][:10]) for e in eclipses],
                         [("annular", "2014-04-29"), ("partial", "2014-10-23")])
        self.assertNotIn("width_km", eclipses[0])
        transits = json.loads(self.ok(["transits", "--venus", "--format", "json", "--from", "2000-01-01"]))
        self.assertEqual([t["least_separation_at"]["ut"][:10] for t in transits], ["2004-06-08", "2012-06-06"])
        moon = json.loads(self.ok(["moon", "--format", "json"] + DALLAS + ["--from", "2024-04-08", "--to", "2024-04-08"]))
        new = [e for e in moon if e["event"] == "new_moon"]
        self.assertEqual(len(new), 1)
        self.assertLess(abs(utc(new[0]["time"]["ut"]) - utc("2024-04-08T18:21:00Z")).total_seconds(), 120)
        self.assertEqual(new[0]["illuminated_fraction"], 0)
        self.assertTrue(new[0]["time"]["civil"].endswith("-05:00"))

    def test_transit_contacts_match_the_published_ones(self):
        # NASA's contacts are computed with its own ephemeris and Delta T; ours differ by up to
        # 6 s (the radii: the outer contacts come later at ingress and earlier at egress, the
        # inner ones the other way), the least separation by under 1 s. 10 s still catches a
        # contact taken from the wrong radius, a Delta T slip or a Sun off by a second of arc.
        published = []
        with open(os.path.join(ARGS.root, "tests", "data", "published_transit_contacts.txt")) as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    planet, date, *times = line.split()
                    day = utc(date + "T00:00:00Z")
                    instants, previous = [], None
                    for text in times:
                        h, m, sec = map(int, text.split(":"))
                        t = day + datetime.timedelta(hours=h, minutes=m, seconds=sec)
                        if previous is not None and t < previous:
                            day += datetime.timedelta(days=1)
                            t += datetime.timedelta(days=1)
                        instants.append(t)
                        previous = t
                    published.append((planet, instants))
        transits = json.loads(self.ok(["transits", "--venus", "--format", "json", "--from", "2000-01-01"]))
        self.assertEqual(len(transits), len(published))
        keys = ["contact_i", "contact_ii", "least_separation_at", "contact_iii", "contact_iv"]
        for (planet, instants), t in zip(published, transits):
            self.assertEqual(t["planet"], planet)
            for key, expected in zip(keys, instants):
                with self.subTest(date=str(instants[0].date()), contact=key):
                    self.assertLess(abs((utc(t[key]["ut"]) - expected).total_seconds()), 10)
        rows = list(csv.DictReader(io.StringIO(self.ok(["transits", "--format", "csv", "--from", "2019-01-01"]))))
        self.assertEqual([r["planet"] for r in rows], ["mercury"])
        self.assertTrue(rows[0]["contact_i_ut"] < rows[0]["contact_ii_ut"] < rows[0]["least_separation_at_ut"]
                        < rows[0]["contact_iii_ut"] < rows[0]["contact_iv_ut"])
        calendar = icalendar.Calendar.from_ical(self.ok(["transits", "--format", "ics", "--from", "2019-01-01"]))
        event = calendar.walk("VEVENT")[0]
        for field, column in [("DTSTART", "contact_i_ut"), ("DTEND", "contact_iv_ut")]:
            self.assertLessEqual(abs((event[field].dt - utc(rows[0][column])).total_seconds()), 0.5)

    def test_next_counts_from_now_and_conventions_choose_the_model(self):
        events = json.loads(self.ok(["local", "--format", "json", "--next", "2"] + DALLAS))
        self.assertEqual(len(events), 2)
        now = datetime.datetime.now(datetime.timezone.utc)
        self.assertTrue(all(utc(e["maximum"]["ut"]) > now for e in events))
        almanac = json.loads(self.ok(["eclipses", "--lunar", "--format", "json"] + SPAN_2024))
        classic = json.loads(self.ok(["eclipses", "--lunar", "--format", "json", "--conventions", "classic"] + SPAN_2024))
        # The classic conventions list no penumbral eclipse (2024-03-25); both have 2024-09-18.
        self.assertEqual([e["greatest"]["ut"][:10] for e in almanac], ["2024-03-25", "2024-09-18"])
        self.assertEqual([e["greatest"]["ut"][:10] for e in classic], ["2024-09-18"])

    def test_twilight_is_ordered_and_takes_another_altitude(self):
        rows = json.loads(self.ok(["twilight", "--format", "json"] + DALLAS + ["--from", "2024-06-21", "--to", "2024-06-21"]))
        self.assertEqual(len(rows), 1)
        r = rows[0]
        order = [r[k]["ut"] for k in ["astronomical_dawn", "nautical_dawn", "civil_dawn", "civil_dusk",
                                      "nautical_dusk", "astronomical_dusk"]]
        self.assertEqual(order, sorted(order))
        # The Sun's centre at -6 degrees by --altitude is civil twilight itself.
        other = json.loads(self.ok(["twilight", "--format", "json", "--altitude", "-6"] + DALLAS +
                                   ["--from", "2024-06-21", "--to", "2024-06-21"]))
        self.assertEqual(other[0]["altitude_-6.00_dawn"], r["civil_dawn"])

    def test_dallas_totality_against_its_published_contacts(self):
        with open(os.path.join(ARGS.root, "tests", "data", "published_local_solar.txt"), encoding="utf-8") as f:
            row = next(line.split() for line in f if line.startswith("Dallas"))
        _, lat, lon, date, c2, c3, duration = row
        out = self.ok(["local", "--lat", lat, "--lon", lon, "--zone", "America/Chicago", "--from", date, "--to", date,
                       "--format", "json"])
        (e,) = json.loads(out)
        self.assertEqual((e["kind"], e["type_seen"]), ("solar", "total"))
        self.assertLess(abs(e["duration_s"] - float(duration)), 5)
        for name, published in [("c2", c2), ("c3", c3)]:
            self.assertLess(abs((utc(e[name]["ut"]) - utc(date + "T" + published + "Z")).total_seconds()), 30)
            self.assertTrue(e[name]["civil"].endswith("-05:00"))

    def test_local_gives_eclsites_results_in_text_and_csv(self):
        with open(os.path.join(self.dir, "ephris.ini"), "w", newline="") as f:
            f.write("Dallas\r\n32 46 36.12\r\n-96 47 49.2\r\n0\r\n1 1 2024\r\n31 12 2024\r\n-7\r\n0\r\n"
                    "America/Chicago\r\n")
        with open(os.path.join(self.dir, "eclsite.ini"), "w", newline="") as f:
            f.write("2024\r\n2025\r\n139\r\n")
        shutil.copy(ARGS.ephemeris, os.path.join(self.dir, "orbixp.bin"))
        r = subprocess.run([ARGS.eclsite], cwd=self.dir, capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout)
        args = ["local", "--lat", str(32 + 46 / 60 + 36.12 / 3600), "--lon", str(-(96 + 47 / 60 + 49.2 / 3600)),
                "--height", "139", "--zone", "America/Chicago", "--name", "Dallas", "--from", "2024-01-01",
                "--to", "2025-12-31"]
        with open(os.path.join(self.dir, "eclsite.csv"), encoding="utf-8") as f:
            expected_csv = f.read().replace("\r\n", "\n").splitlines()
        got_csv = self.ok(args + ["--format", "csv"]).splitlines()
        self.assertEqual(len(got_csv), len(expected_csv))
        # The last three fields are the site's degrees, as each was given: compare all but them.
        for got, expected in zip(got_csv, expected_csv):
            self.assertEqual(got.split(",")[:-3], expected.split(",")[:-3])
        with open(os.path.join(self.dir, "eclsite.txt"), encoding="utf-8") as f:
            report = f.read().replace("\r\n", "\n")
        blocks = self.ok(args).split("\n\n", 1)[1]
        self.assertIn(blocks.rstrip("\n"), report)
        self.assertTrue(blocks.startswith(" 2024-"))

    def test_many_sites_in_parallel_give_each_sites_own_rows(self):
        sites = [("Dallas", "32.7767", "-96.7970", "139", "America/Chicago"), ("Paris, FR", "48.85", "2.35", "35", "Europe/Paris"),
                 ("Quito", "-0.22", "-78.51", "2850", ""), ("Sydney", "-33.87", "151.21", "", "Australia/Sydney")]
        with open(os.path.join(self.dir, "sites.csv"), "w", encoding="utf-8") as f:
            f.write("name,lat,lon,height,zone\n")
            csv.writer(f, lineterminator="\n").writerows(sites)
        span = ["--from", "2024-01-01", "--to", "2026-12-31", "--format", "csv"]
        together = self.ok(["local", "--sites", "sites.csv"] + span).splitlines()
        expected = together[:1]
        for name, lat, lon, height, zone in sites:
            one = ["local", "--name", name, "--lat", lat, "--lon", lon] + (["--height", height] if height else []) + \
                  (["--zone", zone] if zone else [])
            expected += self.ok(one + span).splitlines()[1:]
        self.assertEqual(together, expected)
        with open(os.path.join(self.dir, "bad.csv"), "w", encoding="utf-8") as f:
            f.write("Here,10,20\nThere,91,0\n")
        r = run(["local", "--sites", "bad.csv"], self.dir)
        self.assertEqual(r.returncode, 2)
        self.assertIn("bad.csv line 2", r.stderr)

    def test_sun_and_moon_give_suntabs_and_moontabs_instants(self):
        # Dallas on its zone's clock across the change to summer time, the classic conventions of suntab.
        with open(os.path.join(self.dir, "ephris.ini"), "w", newline="") as f:
            f.write("Dallas\r\n32 46 48\r\n-96 48 0\r\n-6\r\n8 3 2024\r\n12 3 2024\r\n-7\r\n0\r\nAmerica/Chicago\r\n")
        shutil.copy(ARGS.ephemeris, os.path.join(self.dir, "orbixp.bin"))
        r = subprocess.run([os.path.join(os.path.dirname(ARGS.ephris), "suntab")], cwd=self.dir, capture_output=True,
                           text=True)
        self.assertEqual(r.returncode, 0, r.stdout)
        table = next(name for name in os.listdir(self.dir) if name.startswith("EphS") and name.endswith(".csv"))
        with open(os.path.join(self.dir, table), encoding="utf-8") as f:
            expected = [(row["date"], row["sunrise"], row["culmination"], row["sunset"]) for row in csv.DictReader(f)]
        out = self.ok(["sun", "--lat", str(32 + 46 / 60 + 48 / 3600), "--lon", str(-(96 + 48 / 60)), "--zone", "America/Chicago",
                       "--from", "2024-03-08", "--to", "2024-03-12", "--conventions", "classic", "--format", "csv"])
        got = [(row["date"], row["sunrise_civil"], row["culmination_civil"], row["sunset_civil"])
               for row in csv.DictReader(io.StringIO(out))]
        self.assertEqual(got, expected)
        # moontab's rises, sets and culminations of the same site are among ephris moon's events.
        r = subprocess.run([os.path.join(os.path.dirname(ARGS.ephris), "moontab")], cwd=self.dir, capture_output=True,
                           text=True)
        self.assertEqual(r.returncode, 0, r.stdout)
        table = next(name for name in os.listdir(self.dir) if name.startswith("EphM") and name.endswith(".csv"))
        names = {"moonrise": "moonrise", "moonset": "moonset", "culmination": "moon_culmination"}
        with open(os.path.join(self.dir, table), encoding="utf-8") as f:
            expected = {(names[row["event"]], row["time_ut"]) for row in csv.DictReader(f)
                        if row["event"] in names and "2024-03-09" <= row["time"][:10] <= "2024-03-11"}
        out = self.ok(["moon", "--lat", str(32 + 46 / 60 + 48 / 3600), "--lon", str(-(96 + 48 / 60)), "--zone",
                       "America/Chicago", "--from", "2024-03-08", "--to", "2024-03-12", "--conventions", "classic",
                       "--format", "csv"])
        got = {(row["what"], row["time_ut"]) for row in csv.DictReader(io.StringIO(out))}
        self.assertEqual(len(expected), 9)
        self.assertLessEqual(expected, got)

    def test_icalendar_instants_are_those_of_the_json(self):
        args = ["local"] + DALLAS + SPAN_2024
        events = json.loads(self.ok(args + ["--format", "json"]))
        calendar = icalendar.Calendar.from_ical(self.ok(args + ["--format", "ics"]))
        vevents = calendar.walk("VEVENT")
        self.assertEqual(len(vevents), len(events))
        for event, vevent in zip(events, vevents):
            start = event.get("rise") or event.get("c1") or event.get("p1")
            self.assertLess(abs((vevent.decoded("DTSTART") - utc(start["ut"])).total_seconds()), 0.5)
            self.assertEqual(vevent.decoded("DTSTART").utcoffset(), datetime.timedelta(0))
            self.assertIn("eclipse", str(vevent.get("SUMMARY")))
        total = vevents[1]
        self.assertIn("Total solar eclipse", str(total.get("SUMMARY")))
        self.assertLess(abs((total.decoded("DTEND") - utc(events[1]["c4"]["ut"])).total_seconds()), 0.5)

    def test_output_file_is_written_whole_and_replaces_the_old(self):
        target = os.path.join(self.dir, "out.json")
        with open(target, "w") as f:
            f.write("old")
        self.assertEqual(self.ok(["eclipses", "--format", "json", "--output", target] + SPAN_2024), "")
        with open(target, encoding="utf-8") as f:
            self.assertEqual(len(json.load(f)), 4)
        self.assertEqual(os.listdir(self.dir), ["out.json"])

    def test_default_ephemeris_from_the_environment_then_the_folder(self):
        r = run(["transits", "--venus"], self.dir, env_extra={"EPHRIS_EPHEMERIS": ARGS.ephemeris}, ephemeris=False)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("2012-06-06", r.stdout)
        shutil.copy(ARGS.ephemeris, os.path.join(self.dir, "orbixp.bin"))
        r = run(["transits", "--venus"], self.dir, ephemeris=False)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("2004-06-08", r.stdout)

    def test_a_closed_pipe_ends_quietly(self):
        r = subprocess.run(f"'{ARGS.ephris}' moon --ephemeris '{ARGS.ephemeris}' --lat 50 --lon 10 --from 2001-01-01 "
                           f"--to 2030-12-31 | head -n 1; echo \"${{PIPESTATUS[0]}}\"",
                           shell=True, executable="/bin/bash", cwd=self.dir, capture_output=True, text=True, timeout=600)
        lines = r.stdout.splitlines()
        self.assertTrue(lines[0].startswith("Moonrise"))
        self.assertEqual(lines[-1], "0")
        self.assertEqual(r.stderr, "")
        self.assertEqual(os.listdir(self.dir), [])


class MapsAndGenerator(Folder):
    def test_map_writes_the_files_and_the_kml_paths_are_the_geojsons(self):
        self.assertEqual(self.ok(["map", "--from", "2024", "--to", "2027", "--years-per-map", "2", "--out", "maps"]), "")
        self.assertEqual(sorted(os.listdir(os.path.join(self.dir, "maps"))),
                         sorted(["eclmap.html", "eclmap_files"] + [f"eclmap{y}{e}" for y in (2024, 2026)
                                                                   for e in ("-besselian.csv", ".geojson", ".kml", ".svg")]))
        # The atlas page's own files and the data of each map beside it.
        atlas = os.listdir(os.path.join(self.dir, "maps", "eclmap_files"))
        self.assertTrue({"catalogue.js", "eclipses2024.js", "eclipses2026.js"} <= set(atlas), atlas)
        for year in (2024, 2026):
            with open(os.path.join(self.dir, "maps", f"eclmap{year}.geojson"), encoding="utf-8") as f:
                features = json.load(f)["features"]
            tree = ElementTree.parse(os.path.join(self.dir, "maps", f"eclmap{year}.kml"))
            folders = tree.getroot().findall(".//kml:Folder", KML)
            lines = [f for f in features if f["properties"]["feature"] == "central_line"]
            self.assertTrue(lines)
            self.assertEqual(len(folders), len(lines))
            for folder, line in zip(folders, lines):
                self.assertEqual(folder.find("kml:name", KML).text,
                                 line["properties"]["date"] + " " + line["properties"]["type"])
                placemark = next(p for p in folder.findall("kml:Placemark", KML)
                                 if p.find("kml:name", KML).text == "central line")
                parts = [[[float(v) for v in point.split(",")] for point in c.text.split()]
                         for c in placemark.iter("{http://www.opengis.net/kml/2.2}coordinates")]
                geometry = line["geometry"]
                expected = [geometry["coordinates"]] if geometry["type"] == "LineString" else geometry["coordinates"]
                self.assertEqual(parts, expected)
        one = self.ok(["map", "--from", "2024", "--to", "2024", "--format", "kml"])
        self.assertEqual(len(ElementTree.fromstring(one).findall(".//kml:Folder", KML)), 2)

    def test_generate_writes_an_ephemeris_the_readers_use(self):
        out = self.ok(["generate", "--from", "2020", "--to", "2021", "--settings",
                       os.path.join(ARGS.root, "data", "orbixp.ini"), "--out", "two.bin"], ephemeris=False)
        self.assertRegex(out, r"^two\.bin: 23 records, 2020-01-01 to 2022-")
        self.assertEqual(sorted(os.listdir(self.dir)), ["two.bin"])
        r = subprocess.run([ARGS.ephris, "eclipses", "--solar", "--format", "json", "--ephemeris", "two.bin"], cwd=self.dir,
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual([e["greatest"]["ut"][:10] for e in json.loads(r.stdout)],
                         ["2020-06-21", "2020-12-14", "2021-06-10", "2021-12-04"])

    def test_generate_refuses_a_span_and_writes_nothing(self):
        r = run(["generate", "--from", "2021", "--to", "2020", "--settings", os.path.join(ARGS.root, "data", "orbixp.ini")],
                self.dir, ephemeris=False)
        self.assertEqual(r.returncode, 2)
        self.assertIn("--from", r.stderr)
        self.assertEqual(os.listdir(self.dir), [])


class ClosedPipeOfTheTenPrograms(Folder):
    def test_a_program_whose_console_closes_says_so_and_leaves_no_temporary(self):
        shutil.copy(ARGS.ephemeris, os.path.join(self.dir, "orbixp.bin"))
        eclsun = os.path.join(os.path.dirname(ARGS.ephris), "eclsun")
        r = subprocess.run(f"'{eclsun}' | head -n 1 > /dev/null; echo \"${{PIPESTATUS[0]}}\"", shell=True,
                           executable="/bin/bash", cwd=self.dir, capture_output=True, text=True, timeout=300)
        self.assertEqual(r.stdout.strip(), "101")
        self.assertIn("Broken pipe", r.stderr)
        self.assertEqual(os.listdir(self.dir), ["orbixp.bin"])


class TheTenPrograms(Folder):
    def programs(self):
        with open(os.path.join(ARGS.root, "programs", "programs.txt"), encoding="ascii") as f:
            listed = [line.split()[:2] for line in f if line.strip() and not line.startswith("#")]
        return [name for name, kind in listed if kind != "command"]

    def test_help_version_and_refused_arguments_touch_no_file(self):
        shutil.copy(ARGS.ephemeris, os.path.join(self.dir, "orbixp.bin"))
        programs = self.programs()
        self.assertEqual(len(programs), 10)
        for program in programs:
            binary = os.path.join(os.path.dirname(ARGS.ephris), program)
            with self.subTest(program=program):
                r = subprocess.run([binary, "--help"], cwd=self.dir, capture_output=True, text=True)
                self.assertEqual(r.returncode, 0)
                self.assertIn("Usage", r.stdout)
                self.assertIn("ephris", r.stdout)
                r = subprocess.run([binary, "--version"], cwd=self.dir, capture_output=True, text=True)
                self.assertEqual((r.returncode, r.stdout), (0, program + " 1.0.0\n"))
                for bad in (["--bogus"], ["orbixp.bin"], ["--help", "extra"]):
                    r = subprocess.run([binary] + bad, cwd=self.dir, capture_output=True, text=True)
                    self.assertEqual(r.returncode, 2, bad)
                    self.assertEqual(r.stdout, "")
                    self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                self.assertEqual(os.listdir(self.dir), ["orbixp.bin"])


class Installed(Folder):
    def test_an_installed_copy_answers_from_a_folder_without_orbixp_bin(self):
        if not ARGS.build:
            self.skipTest("no build folder")
        prefix = os.path.join(self.dir, "prefix")
        r = subprocess.run(["cmake", "--install", ARGS.build, "--prefix", prefix], capture_output=True, text=True,
                           timeout=900)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertTrue(os.path.isfile(os.path.join(prefix, "share", "ephris", "orbixp.bin")))
        for program in ["ephris", "orbix", "eclsun", "eclsite"]:
            self.assertTrue(os.access(os.path.join(prefix, "bin", program), os.X_OK), program)
        away = os.path.join(self.dir, "elsewhere")
        os.mkdir(away)
        env = dict(os.environ)
        env.pop("EPHRIS_EPHEMERIS", None)
        r = subprocess.run([os.path.join(prefix, "bin", "ephris"), "local", "--lat", "32.78", "--lon", "-96.80",
                            "--zone", "America/Chicago", "--next", "1", "--from", "2024-01-01", "--format", "json"],
                           cwd=away, env=env, capture_output=True, text=True, timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr)
        (e,) = json.loads(r.stdout)
        self.assertEqual(e["maximum"]["ut"][:10], "2024-03-25")
        self.assertEqual(os.listdir(away), [])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ["--ephris", "--eclsite", "--ephemeris", "--root"]:
        parser.add_argument(name, required=True)
    parser.add_argument("--build")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
