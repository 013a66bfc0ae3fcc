// eclmap.html opened from disk in headless chromium as a person uses it, against eclsite run at
// the same places with the same (almanac) conventions: #2024-04-08 opens that eclipse; the place
// search finds Dallas and sets the marker, whose panel gives eclsite's C2, C3 and duration
// within 1 s and its magnitude and obscuration within 0.001; atlas.circumstances agrees with
// eclsite at 34 places across paths, limits, partial zones, sunrise and sunset, the poles and a
// non-central region in every field; a lunar eclipse's contacts and the Moon's altitudes at three
// places; the lines of equal magnitude and eclmap's limits of the partial eclipse and curves of
// maximum at sunrise and sunset drawn (the page's magnitude 0 on the limits, the Sun on the
// horizon on the curves), the header's path width, the instants along the central line on
// eclmap's central line; a click where nothing is seen says "no eclipse seen here"; the map zooms and
// pans; the list chooses an eclipse by keyboard; at 390 px width the map comes first and the
// list below works; no console error and no request outside the page's folder. Screenshots
// of the eclipse's map, a city zoom, a click's panel and the phone layout go to SCREENSHOT_DIR.
// Usage: node atlas_browser_test.js WORK_FOLDER ECLSITE SCREENSHOT_DIR
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const {execFileSync} = require("child_process");
const puppeteer = require("puppeteer-core");

const [work, eclsite, screenshots] = process.argv.slice(2);
const atlasDir = path.join(work, "atlas");
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

// The places: eclipse, name, latitude, longitude (degrees north and east), and why.
const PLACES = [
  ["2024-04-08", "Dallas", 32.7831, -96.8067],          // in the total path (the city search)
  ["2024-04-08", "Cleveland", 41.4993, -81.6944],        // near the central line
  ["2024-04-08", "Mazatlan", 23.2494, -106.4111],        // total, Pacific coast
  ["2024-04-08", "San Antonio", 29.4241, -98.4936],      // just inside the southern limit
  ["2024-04-08", "Austin", 30.2672, -97.7431],           // just inside the northern-western limit
  ["2024-04-08", "Houston", 29.7604, -95.3698],          // just outside the path
  ["2024-04-08", "New York", 40.7128, -74.0060],         // partial
  ["2024-04-08", "Seattle", 47.6062, -122.3321],         // partial, small
  ["2024-04-08", "Dublin", 53.3498, -6.2603],            // partial at sunset
  ["2024-04-08", "Reykjavik", 64.1466, -21.9426],        // partial, the Sun low
  ["2024-04-08", "Honolulu", 21.3069, -157.8583],        // partial at sunrise
  ["2017-08-21", "Hopkinsville", 36.8656, -87.4886],     // total near greatest eclipse
  ["2017-08-21", "Salem", 44.9429, -123.0351],           // total, morning
  ["2017-08-21", "Lima", -12.0464, -77.0428],            // partial, southern
  ["2023-10-14", "Albuquerque", 35.0844, -106.6504],     // annular
  ["2023-10-14", "Natal", -5.7945, -35.2110],            // annular near the path's end at sunset
  ["2021-06-10", "North Pole", 90, 0],                   // annular at the pole
  ["2021-06-10", "Iqaluit", 63.7467, -68.5170],          // annular at sunrise
  ["2021-12-04", "South Pole", -90, 0],                  // partial at the pole
  ["2021-12-04", "Union Glacier", -79.7667, -83.2667],   // total in Antarctica
  ["2019-07-02", "La Serena", -29.9027, -71.2520],       // total near sunset
  ["2019-07-02", "Buenos Aires", -34.6037, -58.3816],    // total at sunset's edge
  ["2020-06-21", "Chiayi", 23.4800, 120.4491],           // annular, narrow path
  ["2020-06-21", "New Delhi", 28.6139, 77.2090],         // partial, deep
  ["2015-03-20", "Torshavn", 62.0079, -6.7900],          // total
  ["2015-03-20", "Longyearbyen", 78.2232, 15.6267],      // total, polar
  ["2026-08-12", "Leon", 42.5987, -5.5671],              // total near sunset
  ["2027-08-02", "Luxor", 25.6872, 32.6396],             // total, long
  ["2012-05-20", "Tokyo", 35.6762, 139.6503],            // annular, morning
  ["2009-07-22", "Shanghai", 31.2304, 121.4737],         // total
  ["2022-10-25", "Moscow", 55.7558, 37.6173],            // a partial eclipse
  ["2025-03-29", "London", 51.5074, -0.1278],            // a partial eclipse
  ["2025-03-29", "Boston", 42.3601, -71.0589],           // a partial eclipse at sunrise
  ["2014-04-29", "Wilkes Land", -70.0, 128.0],           // annular, non-central: inside the drawn region
];
const NOWHERE = ["2024-04-08", "Sydney", -33.8688, 151.2093];   // night there: nothing seen

// eclsite at one place for the year of one eclipse: that eclipse's row of eclsite.csv, or null.
function eclsiteRow(date, name, lat, lon, zone) {
  const dir = fs.mkdtempSync(path.join(work, "site-"));
  fs.copyFileSync(path.join(work, "orbixp.bin"), path.join(dir, "orbixp.bin"));
  const dms = (v) => {
    const a = Math.abs(v), d = Math.floor(a), m = Math.floor((a - d) * 60), s = (a - d - m / 60) * 3600;
    return `${v < 0 ? "-" : ""}${d} ${m} ${s.toFixed(3)}`;
  };
  const year = date.substring(0, 4);
  fs.writeFileSync(path.join(dir, "ephris.ini"),
                   [name, dms(lat), dms(lon), "0", `1 1 ${year}`, `31 12 ${year}`, "-7", "0", zone || ""].join("\n") + "\n");
  fs.writeFileSync(path.join(dir, "eclsite.ini"), `${year}\n${year}\n`);
  execFileSync(eclsite, [], {cwd: dir, stdio: "ignore"});
  const lines = fs.readFileSync(path.join(dir, "eclsite.csv"), "utf8").split(/\r?\n/).filter(Boolean);
  const columns = lines[0].split(",");
  for (const line of lines.slice(1)) {
    const cells = line.split(",");
    const row = Object.fromEntries(columns.map((c, i) => [c, cells[i]]));
    if (row.kind === "solar" && row.date === date) return row;
  }
  return null;
}

const INSTANTS = ["c1_ut", "c2_ut", "max_ut", "c3_ut", "c4_ut", "rise_ut", "set_ut"];
const FRACTIONS = ["magnitude", "obscuration"];
const ANGLES = ["sun_alt_c1", "sun_alt_max", "sun_az_max", "sun_alt_c4"];
// eclsite's instants are rounded to the second, its angles to 0.01 degree and its fractions to
// 1e-4: the tolerances add that rounding to the agreement asked for.
function compare(where, page, site) {
  if (!site) {
    check(page.seen === false, `${where}: eclsite sees nothing, the page sees ${page.type_seen}`);
    return 0;
  }
  if (!page.seen) { check(false, `${where}: the page sees nothing, eclsite sees ${site.type_seen}`); return 0; }
  check(page.type_seen === site.type_seen, `${where}: seen ${page.type_seen}, eclsite ${site.type_seen}`);
  let worst = 0;
  for (const k of INSTANTS) {
    if (!site[k] && !page[k]) continue;
    if (!site[k] || !page[k]) { check(false, `${where}: ${k} ${page[k]}, eclsite ${site[k]}`); continue; }
    const d = Math.abs(Date.parse(page[k]) - Date.parse(site[k])) / 1000;
    worst = Math.max(worst, d);
    check(d <= 1, `${where}: ${k} ${page[k]}, eclsite ${site[k]}`);
  }
  for (const k of FRACTIONS)
    check(Math.abs(page[k] - parseFloat(site[k])) <= 0.001, `${where}: ${k} ${page[k]}, eclsite ${site[k]}`);
  for (const k of ANGLES) {
    let d = Math.abs(page[k] - parseFloat(site[k]));
    if (k === "sun_az_max") d = Math.min(d, 360 - d);
    // At the poles the azimuth is that of the meridian taken there: only the altitude counts.
    if (k === "sun_az_max" && Math.abs(Math.abs(where.lat) - 90) < 1e-9) continue;
    check(d <= 0.011, `${where}: ${k} ${page[k]}, eclsite ${site[k]}`);
  }
  if (site.duration_s) check(page.duration_s !== null && Math.abs(page.duration_s - parseFloat(site.duration_s)) <= 1,
                             `${where}: duration ${page.duration_s}, eclsite ${site.duration_s}`);
  else check(page.duration_s === null, `${where}: duration ${page.duration_s}, eclsite none`);
  return worst;
}

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "atlas-profile-"));
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
                                          ignoreDefaultArgs: true, args, pipe: true});
  const errors = [], outside = [];
  const inFolder = "file://" + atlasDir + "/";
  async function open(width, height, fragment) {
    const page = await browser.newPage();
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    page.on("pageerror", (e) => errors.push(e.message));
    await page.setRequestInterception(true);
    page.on("request", (r) => {
      if (r.url().startsWith(inFolder) || r.url().startsWith("data:")) r.continue();
      else { outside.push(r.url()); r.abort(); }
    });
    await page.setViewport({width, height});
    const start = Date.now();
    await page.goto(inFolder + "eclmap.html" + fragment, {waitUntil: "load"});
    if (fragment) await page.waitForSelector(`body[data-ready="${fragment.substring(1)}"]`, {timeout: 20000});
    return {page, ms: Date.now() - start};
  }
  const mapPoint = async (page, lat, lon) => page.evaluate((la, lo) => {
    const p = atlas.map.latLngToContainerPoint([la, lo]), box = document.getElementById("map").getBoundingClientRect();
    return {x: box.left + p.x, y: box.top + p.y};
  }, lat, lon);
  try {
    // The wide layout, opened on one eclipse by its fragment.
    const {page, ms} = await open(1400, 900, "#2024-04-08");
    console.log(`atlas: #2024-04-08 ready in ${ms} ms`);
    check(await page.$eval("#eclipses li[aria-selected=true]", (li) => li.dataset.date) === "2024-04-08",
          "the list does not mark 2024-04-08");
    check(await page.evaluate(() => atlas.map.hasLayer !== undefined && document.querySelectorAll(".leaflet-overlay-pane canvas, .leaflet-overlay-pane svg").length > 0),
          "no vector layer on the map");

    // The lines of equal magnitude: Dallas inside the partial zone, Sydney outside it.
    await page.waitForSelector('body[data-magnitude-lines="2024-04-08"]', {timeout: 20000});
    const zone = await page.evaluate(() => {
      return [[32.78, -96.81], [-33.87, 151.21]].map(([la, lo]) =>
        eclipseCircumstances.visibleMagnitude(atlas.elements("2024-04-08"), la, lo, 3 / 60));
    });
    check(zone[0] > 0.99 && zone[1] < 0, `largest magnitude seen at Dallas ${zone[0]}, at Sydney ${zone[1]}`);
    // eclmap's limits of the partial eclipse and curves of maximum at sunrise and sunset, drawn,
    // and on the page's own circumstances: magnitude 0 on the limits, the Sun's centre on the
    // horizon at the maximum on the other curves.
    const drawnCurves = await page.$eval("body", (b) => b.dataset.zoneCurves || "");
    check(drawnCurves === "northern_limit southern_limit maximum_at_sunrise maximum_at_sunset",
          `the partial zone's curves drawn: "${drawnCurves}"`);
    const onCurves = await page.evaluate(() => {
      const z = atlas.zone("2024-04-08"), worst = {limit: 0, horizon: 0, points: 0};
      for (const kind of ["northern_limit", "southern_limit", "maximum_at_sunrise", "maximum_at_sunset"])
        for (const curve of z[kind])
          for (const [lat, lon] of curve.slice(1, -1)) {
            const c = atlas.circumstances("2024-04-08", lat, lon, 0);
            worst.points++;
            if (kind.endsWith("limit")) worst.limit = Math.max(worst.limit, c.seen ? c.magnitude : 0);
            else worst.horizon = Math.max(worst.horizon, c.seen ? Math.abs(c.sun_alt_max) : Infinity);
          }
      return worst;
    });
    check(onCurves.points > 100 && onCurves.limit < 0.001 && onCurves.horizon < 0.02,
          `on the partial zone's curves: ${JSON.stringify(onCurves)}`);
    console.log(`atlas: the partial zone's curves, ${onCurves.points} points: magnitude at most ${onCurves.limit.toFixed(5)} ` +
                `on the limits, the Sun within ${onCurves.horizon.toFixed(4)} degrees of the horizon at sunrise and sunset`);
    check((await page.$eval("#chosen", (p) => p.textContent)).includes("path 197 km wide"),
          `the header's path width: ${await page.$eval("#chosen", (p) => p.textContent)}`);
    // The instants along the central line lie on eclmap's central line (its GeoJSON).
    const line = JSON.parse(fs.readFileSync(path.join(atlasDir, "eclmap_files", "eclipses2019.js"), "utf8")
      .replace(/^atlasSpan\(2019,/, "[").replace(/\);\s*$/, "]"))[0].features
      .find((f) => f.properties.date === "2024-04-08" && f.properties.feature === "central_line").geometry;
    const vertices = line.type === "LineString" ? [line.coordinates] : line.coordinates;
    const km = (lat1, lon1, lat2, lon2) => {
      const r = Math.PI / 180, c = Math.sin(lat1 * r) * Math.sin(lat2 * r) + Math.cos(lat1 * r) * Math.cos(lat2 * r) * Math.cos((lon2 - lon1) * r);
      return 6371 * Math.acos(Math.min(1, c));
    };
    const offLine = (p) => {
      let best = Infinity;
      for (const part of vertices)
        for (let i = 0; i + 1 < part.length; i++)
          for (let k = 0; k <= 20; k++) {
            const f = k / 20, lon = part[i][0] + f * (part[i + 1][0] - part[i][0]), lat = part[i][1] + f * (part[i + 1][1] - part[i][1]);
            best = Math.min(best, km(p.latitude, p.longitude, lat, lon));
          }
      return best;
    };
    const instants = await page.evaluate(() => atlas.centralInstants("2024-04-08"));
    const farthest = Math.max(...instants.map(offLine));
    // eclmap traces its line on its own (0.8 km from the elements' in the middle of the path, 3 km
    // at its sunset end); at each instant's point the site's own circumstances put the axis
    // through it at that instant.
    check(instants.length >= 15 && farthest < 5, `${instants.length} instants on the central line, the farthest ${farthest} km off it`);
    const onAxis = await page.evaluate(() => atlas.centralInstants("2024-04-08").map((p) => {
      const c = eclipseCircumstances.solarCircumstances(atlas.elements("2024-04-08"), p.latitude, p.longitude, 0);
      return c ? Math.max(Math.abs(c.maximum - p.jd) * 86400, Math.hypot(c.moon_east, c.moon_north) * 1000) : Infinity;
    }));
    check(Math.max(...onAxis) < 0.05, `the instants' points are not under the axis at their instants: ${onAxis.join(" ")}`);
    console.log(`atlas: ${instants.length} instants along the central line, within ${farthest.toFixed(2)} km of eclmap's`);
    await page.evaluate(() => atlas.map.setView([30, -60], 2, {animate: false}));
    await page.screenshot({path: path.join(screenshots, "atlas_world.png")});

    // Each curve of the zone drawn continuous on the world copy nearest the eclipse's greatest
    // point (2021-12-04's run across the 180-degree meridian far from it), and the legend naming
    // what is drawn.
    const oneCopy = (date, centre) => page.evaluate((d, c) => atlas.drawnZone.flatMap(({kind, line}) => {
      const lons = line.map((p) => p[1]), middle = (Math.min(...lons) + Math.max(...lons)) / 2;
      const jump = line.some((p, i) => i > 0 && Math.abs(p[1] - line[i - 1][1]) > 180);
      return jump || Math.abs(middle - c) > 180 ? [`${d} ${kind} from ${line[0]} to ${line[line.length - 1]}`] : [];
    }), date, centre);
    const legendItems = () => page.$eval(".legend", (l) => l.dataset.items);
    for (const [date, centre, items] of [
      ["2024-04-08", -104.1, "path limits maximum_at_sunrise maximum_at_sunset levels"],
      ["2021-12-04", -46.2, "path limits maximum_at_sunrise maximum_at_sunset levels"]]) {
      await page.evaluate((d) => { location.hash = d; }, date);
      await page.waitForSelector(`body[data-ready="${date}"]`, {timeout: 10000});
      const away = await oneCopy(date, centre);
      check(away.length === 0, `curves off the eclipse's world copy: ${away.join("; ")}`);
      check(await legendItems() === items, `${date}: the legend shows ${await legendItems()}`);
    }
    await page.evaluate(() => atlas.map.setView([-60, -60], 2, {animate: false}));
    await page.screenshot({path: path.join(screenshots, "atlas_polar.png")});
    await page.evaluate(() => { location.hash = "2024-04-08"; });
    await page.waitForSelector('body[data-ready="2024-04-08"]', {timeout: 10000});

    // The place search: "Dallas", the first town found, then a click on its marker.
    await page.click("#place");
    await page.type("#place", "Dallas");
    await page.waitForSelector("#places li", {timeout: 10000});
    const found = await page.$eval("#places li", (li) => li.textContent);
    check(found.startsWith("Dallas, US"), `the place search offers ${found}`);
    await page.click("#places li");
    const town = await page.evaluate(() => ({lat: atlas.place.lat, lng: atlas.place.lon}));
    await page.evaluate(() => { document.getElementById("panel").hidden = true; });
    const marker = await mapPoint(page, town.lat, town.lng);
    await page.mouse.click(marker.x, marker.y);
    const panel = await page.evaluate(() => {
      const text = (id) => (document.getElementById(id) || {}).textContent;
      const instant = (name) => { const row = document.querySelector(`#panel tr[data-instant="${name}"]`); return row ? row.cells[1].textContent : null; };
      const civil = document.querySelector('#panel tr[data-instant="max"]');
      return {type: text("type-seen"), magnitude: parseFloat(text("magnitude")), obscuration: parseFloat(text("obscuration")),
              duration: parseFloat(document.getElementById("duration").dataset.seconds), c2: instant("C2"), c3: instant("C3"),
              civil: civil ? civil.cells[2].textContent : null, zone: document.querySelector("#panel thead").textContent};
    });
    const dallas = eclsiteRow("2024-04-08", "Dallas", town.lat, town.lng, "America/Chicago");
    const scripted = await page.evaluate((la, lo) => atlas.circumstances("2024-04-08", la, lo, 0), town.lat, town.lng);
    check(scripted.zone === "America/Chicago" && /T13:4[23]:[0-9]{2}-05:00$/.test(scripted.max_civil) &&
          Math.abs(Date.parse(scripted.max_civil) - Date.parse(dallas.max_ut)) <= 1000,
          `Dallas on its clock: ${scripted.max_civil} (${scripted.zone}), eclsite ${dallas.max_civil}`);
    const seconds = (hms) => hms.split(":").reduce((s, v) => 60 * s + parseFloat(v), 0);
    const utSeconds = (iso) => seconds(iso.replace(/Z$/, "").substring(11));
    check(panel.type === "total", `Dallas: the panel says ${panel.type}`);
    check(Math.abs(seconds(panel.c2) - utSeconds(dallas.c2_ut)) <= 1, `Dallas C2 ${panel.c2}, eclsite ${dallas.c2_ut}`);
    check(Math.abs(seconds(panel.c3) - utSeconds(dallas.c3_ut)) <= 1, `Dallas C3 ${panel.c3}, eclsite ${dallas.c3_ut}`);
    check(Math.abs(panel.duration - parseFloat(dallas.duration_s)) <= 1, `Dallas duration ${panel.duration}, eclsite ${dallas.duration_s}`);
    check(Math.abs(panel.magnitude - parseFloat(dallas.magnitude)) <= 0.001, `Dallas magnitude ${panel.magnitude}, eclsite ${dallas.magnitude}`);
    check(Math.abs(panel.obscuration - parseFloat(dallas.obscuration)) <= 0.001, `Dallas obscuration ${panel.obscuration}`);
    check(panel.zone.includes("America/Chicago") && Math.abs(seconds(panel.civil) - seconds(dallas.max_civil.substring(11, 23))) <= 1,
          `Dallas civil maximum ${panel.civil} (${panel.zone}), eclsite ${dallas.max_civil}`);
    console.log(`atlas: Dallas C2 ${panel.c2} C3 ${panel.c3} duration ${panel.duration} s magnitude ${panel.magnitude}; ` +
                `eclsite ${dallas.c2_ut} ${dallas.c3_ut} ${dallas.duration_s} s ${dallas.magnitude}`);
    // The city zoom with the 1:10m borders, and the panel.
    await page.waitForFunction(() => atlas.borders === "10m", {timeout: 20000});
    await page.screenshot({path: path.join(screenshots, "atlas_city.png")});
    await (await page.$("#panel")).screenshot({path: path.join(screenshots, "atlas_panel.png")});

    // The 34 places (three of partial eclipses) through atlas.circumstances.
    let worst = 0, compared = 0;
    for (const [date, name, lat, lon] of PLACES) {
      const got = await page.evaluate((d, la, lo) => atlas.circumstances(d, la, lo, 0), date, lat, lon);
      const where = Object.assign(new String(`${date} ${name}`), {lat});
      worst = Math.max(worst, compare(where, got, eclsiteRow(date, name, lat, lon)));
      compared++;
    }
    console.log(`atlas: ${compared} places against eclsite, the largest difference of an instant ${worst.toFixed(3)} s`);

    // A lunar eclipse: each contact's instant and the Moon's altitude there as eclsite gives them.
    await page.evaluate(() => { location.hash = "2022-11-08"; });
    await page.waitForSelector('body[data-ready="2022-11-08"]', {timeout: 10000});
    check(await legendItems() === "lunar", `2022-11-08: the legend shows ${await legendItems()}`);
    for (const [name, lat, lon] of [["Dallas", 32.7831, -96.8067], ["Tokyo", 35.6762, 139.6503], ["Cape Town", -33.9249, 18.4241]]) {
      const got = await page.evaluate((la, lo) => atlas.circumstances("2022-11-08", la, lo, 0), lat, lon);
      const site = (() => {
        const dir = fs.mkdtempSync(path.join(work, "lunar-"));
        fs.copyFileSync(path.join(work, "orbixp.bin"), path.join(dir, "orbixp.bin"));
        const dms = (v) => { const a = Math.abs(v), d = Math.floor(a), m = Math.floor((a - d) * 60);
                             return `${v < 0 ? "-" : ""}${d} ${m} ${((a - d - m / 60) * 3600).toFixed(3)}`; };
        fs.writeFileSync(path.join(dir, "ephris.ini"), [name, dms(lat), dms(lon), "0", "1 1 2022", "31 12 2022", "-7", "0"].join("\n") + "\n");
        fs.writeFileSync(path.join(dir, "eclsite.ini"), "2022\n2022\n");
        execFileSync(eclsite, [], {cwd: dir, stdio: "ignore"});
        const lines = fs.readFileSync(path.join(dir, "eclsite.csv"), "utf8").split(/\r?\n/).filter(Boolean);
        const columns = lines[0].split(",");
        const row = lines.map((l) => l.split(",")).find((c) => c[0] === "lunar" && c[1] === "2022-11-08");
        return row ? Object.fromEntries(columns.map((c, i) => [c, row[i]])) : null;
      })();
      if (!site) { check(got.seen === false, `2022-11-08 ${name}: eclsite sees nothing, the page sees it`); continue; }
      check(got.seen, `2022-11-08 ${name}: the page sees nothing`);
      for (const k of ["p1_ut", "u1_ut", "u2_ut", "max_ut", "u3_ut", "u4_ut", "p4_ut"])
        if (site[k]) check(got[k] && Math.abs(Date.parse(got[k]) - Date.parse(site[k])) <= 1000, `2022-11-08 ${name}: ${k} ${got[k]}, eclsite ${site[k]}`);
      for (const k of ["moon_alt_p1", "moon_alt_max", "moon_alt_p4"])
        check(Math.abs(got[k] - parseFloat(site[k])) <= 0.011, `2022-11-08 ${name}: ${k} ${got[k]}, eclsite ${site[k]}`);
    }

    const dallasPoint = await mapPoint(page, 32.7831, -96.8067);
    await page.mouse.click(dallasPoint.x, dallasPoint.y);
    check(await page.$eval("#panel", (p) => p.textContent.includes("total lunar eclipse")), "no lunar panel at Dallas");
    await page.screenshot({path: path.join(screenshots, "atlas_lunar.png")});

    // A click where nothing is seen.
    await page.evaluate(() => { location.hash = "2024-04-08"; });
    await page.waitForSelector('body[data-ready="2024-04-08"]', {timeout: 10000});
    await page.evaluate(() => atlas.map.setView([-33.87, 151.21], 6));
    const nowhere = await mapPoint(page, NOWHERE[2], NOWHERE[3]);
    await page.mouse.click(nowhere.x, nowhere.y);
    check(await page.$eval("#panel", (p) => p.textContent.includes("no eclipse seen here")), "Sydney: not 'no eclipse seen here'");
    check(eclsiteRow(...NOWHERE) === null, "eclsite sees the 2024-04-08 eclipse at Sydney");

    // Zoom (the control) and pan (a drag).
    const zoom = await page.evaluate(() => atlas.map.getZoom());
    await page.click(".leaflet-control-zoom-in");
    await page.waitForFunction((z) => atlas.map.getZoom() === z + 1, {timeout: 5000}, zoom);
    await new Promise((resolve) => setTimeout(resolve, 500));   // the zoom's animation
    const before = await page.evaluate(() => atlas.map.getCenter());
    const box = await (await page.$("#map")).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 - 200, box.y + box.height / 2 + 100, {steps: 10});
    await page.mouse.up();
    const after = await page.evaluate(() => atlas.map.getCenter());
    check(after.lng > before.lng && after.lat > before.lat, `the drag moved the map from ${JSON.stringify(before)} to ${JSON.stringify(after)}`);

    // The list by keyboard: the arrow keys move through it, Enter chooses.
    await page.focus("#eclipses");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    const next = await page.$eval("#eclipses li.active", (li) => li.dataset.date);
    await page.keyboard.press("Enter");
    await page.waitForSelector(`body[data-ready="${next}"]`, {timeout: 10000});
    check(next > "2024-04-08" && await page.evaluate(() => location.hash) === "#" + next, `the arrow keys chose ${next}`);
    // Search "2017 total", then Enter on the first.
    await page.click("#search", {clickCount: 3});
    await page.type("#search", "2017 total");
    await page.keyboard.press("Enter");
    await page.waitForSelector('body[data-ready="2017-08-21"]', {timeout: 10000});
    check(await page.evaluate(() => location.hash) === "#2017-08-21", "Enter in the search does not choose 2017-08-21");
    await page.close();

    // The phone layout: the map first, the list below it, usable.
    const phone = await open(390, 844, "#2024-04-08");
    const layout = await phone.page.evaluate(() => {
      const map = document.getElementById("map").getBoundingClientRect();
      const list = document.getElementById("eclipses").getBoundingClientRect();
      return {map: {top: map.top, width: map.width, height: map.height, page: document.documentElement.clientWidth},
              listTop: list.top, listWidth: list.width, listRight: list.right,
              scrollWidth: document.documentElement.scrollWidth, items: document.querySelectorAll("#eclipses li").length};
    });
    check(layout.map.top === 0 && layout.map.width === layout.map.page && layout.map.height > 300, `phone map ${JSON.stringify(layout.map)}`);
    check(layout.listTop >= layout.map.height && layout.listWidth > 300 && layout.listRight <= layout.map.page && layout.items > 40,
          `phone list at ${layout.listTop} px, ${layout.listWidth} px wide, ${layout.items} eclipses`);
    check(layout.scrollWidth <= layout.map.page, `the phone page is ${layout.scrollWidth} px wide, its window ${layout.map.page} px`);
    await phone.page.screenshot({path: path.join(screenshots, "atlas_phone.png")});
    await phone.page.evaluate(() => document.querySelector('#eclipses li[data-date="2019-07-02"]').scrollIntoView());
    await phone.page.tap('#eclipses li[data-date="2019-07-02"]');
    await phone.page.waitForSelector('body[data-ready="2019-07-02"]', {timeout: 10000});
    await phone.page.close();
    console.log(`atlas: phone layout, map ${layout.map.height} px high, the list from ${layout.listTop} px`);
    check(errors.length === 0, `console errors: ${errors.join(" | ")}`);
    check(outside.length === 0, `requests outside the page's folder: ${outside.join(" ")}`);
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  for (const f of failures) console.error("FAIL: " + f);
  console.log(`atlas: ${failures.length} failures; screenshots in ${screenshots}`);
  process.exitCode = failures.length ? 1 : 0;
})().catch((e) => { console.error(e); process.exitCode = 1; });
