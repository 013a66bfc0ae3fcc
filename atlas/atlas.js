// The eclipse atlas: the map (Leaflet, Natural Earth borders), the list of the central solar
// eclipses of the run, the chosen eclipse's path, and a click's local circumstances from the
// eclipse's Besselian elements. Everything it loads lies in eclmap_files/ beside the page: the
// data come as scripts that call atlasCatalogue, atlasSpan, atlasWorld and atlasTowns.
//
// For scripts and the browser's console:
//   atlas.circumstances("2024-04-08", 32.78, -96.81, 0)
// gives the circumstances of that eclipse at that place (degrees north and east, height in m)
// as a plain object (for a lunar eclipse p1_ut, u1_ut, u2_ut, max_ut, u3_ut, u4_ut, p4_ut where
// they exist, with moon_alt_p1 ... moon_alt_p4, zone and max_civil) or, for a solar eclipse:
// c1_ut, c2_ut, max_ut, c3_ut, c4_ut (ISO 8601 UTC, null where an instant
// does not exist), type_seen, magnitude, obscuration, duration_s, sun_alt_c1, sun_alt_max,
// sun_az_max, sun_alt_c4, rise_ut, set_ut, zone, max_civil (the maximum on the place's clock,
// "2024-04-08T13:42:50-05:00"); or {seen: false} where no phase is
// seen. When that eclipse's data are not loaded yet it returns a Promise of the same object
// (await it); atlas.load(date) loads them. atlas.map is the Leaflet map, atlas.borders the scale
// of the borders shown ("50m", or "10m" from zoom 5 on), atlas.place the marker's place,
// atlas.elements(date) the Besselian elements of a loaded eclipse, atlas.centralInstants(date)
// the points of its central line every 10 minutes of UT ({jd, latitude, longitude}),
// atlas.zone(date) the curves of its partial zone that eclmap computed ({northern_limit,
// southern_limit, maximum_at_sunrise, maximum_at_sunset}, each a list of curves of [latitude,
// longitude]: where the greatest magnitude is 0, and where the maximum comes with the Sun's
// centre on the horizon, rising or setting); atlas.drawnZone the same curves as drawn
// ({kind, line}, their longitudes run on to the world copy nearest the eclipse).
(function () {
  "use strict";
  const catalogue = [], byDate = new Map(), elements = new Map(), features = new Map();
  const lunarEclipses = new Map(), zones = new Map();
  // The Moon's radius of the contacts and the Earth's, km, of the almanac conventions.
  const MOON_RADIUS_KM = 0.2725076 * 6378.137, EARTH_RADIUS_KM = 6378.137;
  const isLunar = (date) => (byDate.get(date) || {type: ""}).type.startsWith("lunar");
  const worlds = new Map();
  let towns = null, chosen = null, marker = null, place = null;

  // Data scripts beside the page.
  const loading = new Map();
  function loadScript(name) {
    if (!loading.has(name))
      loading.set(name, new Promise((resolve, reject) => {
        const s = document.createElement("script");
        s.src = "eclmap_files/" + name;
        s.onload = resolve;
        s.onerror = () => reject(new Error("cannot load " + name));
        document.head.appendChild(s);
      }));
    return loading.get(name);
  }
  window.atlasCatalogue = (entries) => {
    for (const e of entries) { catalogue.push(e); byDate.set(e.date, e); }
    catalogue.sort((a, b) => a.greatest_ut < b.greatest_ut ? -1 : 1);
  };
  window.atlasSpan = (firstYear, geojson, besselian, lunar, zoneCurves) => {
    for (const e of lunar || []) lunarEclipses.set(e.date, e.contacts);
    for (const z of zoneCurves || []) zones.set(z.date, z);
    for (const row of besselian.rows) {
      const e = eclipseCircumstances.elementsFromRow(besselian.columns, row);
      elements.set(e.date, e);
    }
    for (const f of geojson.features) {
      const list = features.get(f.properties.date) || [];
      list.push(f);
      features.set(f.properties.date, list);
    }
  };
  window.atlasWorld = (scale, topology) => {
    worlds.set(scale, topology);
    if (map) showWorld();
  };
  window.atlasTowns = (list) => { towns = list; };
  const spanFile = (entry) => "eclipses" + entry.map + ".js";
  function load(date) {
    const entry = byDate.get(date);
    if (!entry) return Promise.reject(new Error("no central eclipse on " + date + " in this atlas"));
    return loadScript(spanFile(entry)).then(() => entry);
  }

  // Instants and clocks.
  const iso = (jd) => jd === null ? null : new Date(Math.round((jd - 2440587.5) * 86400000)).toISOString();
  const zoneOf = (lat, lon) => { try { return tzlookup(lat, lon); } catch (e) { return "UTC"; } };
  function clock(jd, zone, seconds) {
    if (jd === null) return "";
    const parts = new Intl.DateTimeFormat("en-CA", {
      timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit",
      second: "2-digit", hourCycle: "h23", timeZoneName: "shortOffset"}).formatToParts(new Date(Math.round((jd - 2440587.5) * 86400000)));
    const p = Object.fromEntries(parts.map((x) => [x.type, x.value]));
    const time = `${p.hour}:${p.minute}` + (seconds ? `:${p.second}` : "");
    return {date: `${p.year}-${p.month}-${p.day}`, time, offset: p.timeZoneName, iso: isoOffset(p.timeZoneName)};
  }
  // "GMT-5", "GMT+5:30", "GMT" as ISO 8601 offsets: "-05:00", "+05:30", "+00:00".
  function isoOffset(gmt) {
    const m = /^GMT([+-])(\d+)(?::(\d\d))?$/.exec(gmt);
    return m ? `${m[1]}${m[2].padStart(2, "0")}:${m[3] || "00"}` : "+00:00";
  }
  // Instants as the tables show them: to the nearest second.
  const toSecond = (jd) => 2440587.5 + Math.round((jd - 2440587.5) * 86400) / 86400;
  const utClock = (jd) => iso(toSecond(jd)).substring(11, 19);

  function lunarNow(date, lat, lon, height_m) {
    const c = eclipseCircumstances.lunarCircumstances(lunarEclipses.get(date), lat, lon, height_m || 0, MOON_RADIUS_KM);
    if (!c.seen) return {seen: false};
    const zone = zoneOf(lat, lon);
    const r = {seen: true, date, type: byDate.get(date).type, zone};
    for (const p of c.contacts) {
      r[p.name.toLowerCase() + "_ut"] = p.ut;
      r["moon_alt_" + p.name.toLowerCase()] = p.altitude;
    }
    r.max_ut = r.max_ut || null;
    const max = c.contacts.find((p) => p.name === "max");
    const civil = clock(toSecond(julian(max.ut)), zone, true);
    r.max_civil = `${civil.date}T${civil.time}${civil.iso}`;
    r.detail = c;
    return r;
  }
  const julian = (isoText) => Date.parse(isoText) / 86400000 + 2440587.5;
  function circumstancesNow(date, lat, lon, height_m) {
    if (isLunar(date)) return lunarNow(date, lat, lon, height_m);
    const e = elements.get(date);
    if (!e) throw new Error("no Besselian elements of " + date);
    const c = eclipseCircumstances.solarCircumstances(e, lat, lon, height_m || 0);
    if (!c) return {seen: false};
    const zone = zoneOf(lat, lon);
    const civil = clock(toSecond(c.maximum), zone, true);
    return {
      seen: true, date, type_seen: c.type_seen,
      c1_ut: iso(c.c1), c2_ut: iso(c.c2), max_ut: iso(c.maximum), c3_ut: iso(c.c3), c4_ut: iso(c.c4),
      magnitude: c.magnitude, obscuration: c.obscuration, duration_s: c.duration_s,
      sun_alt_c1: c.sun_alt_c1, sun_alt_max: c.sun_alt_max, sun_az_max: c.sun_az_max, sun_alt_c4: c.sun_alt_c4,
      rise_ut: iso(c.rise), set_ut: iso(c.set), zone, max_civil: `${civil.date}T${civil.time}${civil.iso}`,
      detail: c,
    };
  }
  function circumstances(date, lat, lon, height_m) {
    const plain = (r) => { const copy = Object.assign({}, r); delete copy.detail; return copy; };
    if (elements.has(date) || lunarEclipses.has(date)) return plain(circumstancesNow(date, lat, lon, height_m));
    return load(date).then(() => plain(circumstancesNow(date, lat, lon, height_m)));
  }

  // The map.
  let map = null, worldLayer = null, worldScale = null, pathLayer = null;
  const LAND = {color: "#8f8b7a", weight: 0.7, fillColor: "#f3efe2", fillOpacity: 1};
  function showWorld() {
    const scale = map.getZoom() >= 5 && worlds.has("10m") ? "10m" : "50m";
    if (scale === worldScale || !worlds.has(scale)) return;
    const topology = worlds.get(scale);
    const countries = topojson.feature(topology, topology.objects.countries);
    for (const f of countries.features) if (f.geometry) f.geometry.coordinates = f.geometry.coordinates.map(unwrapped);
    const layer = L.geoJSON(countries, {style: LAND, interactive: false});
    if (worldLayer) map.removeLayer(worldLayer);
    worldLayer = layer.addTo(map);
    worldLayer.bringToBack();
    worldScale = scale;
  }
  // The rings of a polygon (Natural Earth cuts them at the 180-degree meridian) with their
  // longitudes run on across it, so that no edge spans the map; a ring around a pole is closed
  // along the map's edge at that pole.
  function unwrapped(polygon) {
    if (typeof polygon[0][0] === "number") return polygon;
    if (typeof polygon[0][0][0] !== "number") return polygon.map(unwrapped);
    return polygon.map((ring) => {
      const out = [ring[0].slice()];
      for (let i = 1; i < ring.length; i++) {
        let lon = ring[i][0];
        const before = out[out.length - 1][0];
        while (lon - before > 180) lon -= 360;
        while (lon - before < -180) lon += 360;
        out.push([lon, ring[i][1]]);
      }
      const turn = out[out.length - 1][0] - out[0][0];
      if (Math.abs(turn) > 180) {
        const pole = out[0][1] < 0 ? -90 : 90;
        out.push([out[out.length - 1][0], pole], [out[0][0], pole], out[0].slice());
      }
      return out;
    });
  }
  function startMap() {
    map = L.map("map", {preferCanvas: true, worldCopyJump: false, minZoom: 1, maxZoom: 13,
                        maxBounds: [[-90, -540], [90, 540]], keyboard: true}).setView([20, 0], 2);
    L.control.scale({imperial: false}).addTo(map);
    const legend = L.control({position: "bottomright"});
    legend.onAdd = () => { legendBox = L.DomUtil.create("div", "legend"); return legendBox; };
    legend.addTo(map);
    map.attributionControl.setPrefix(false);
    map.attributionControl.addAttribution("Natural Earth · GeoNames · Leaflet");
    map.on("zoomend", () => {
      if (map.getZoom() >= 5 && !worlds.has("10m")) loadScript("world10m.js").catch(report);
      else showWorld();
    });
    map.on("moveend", showTowns);
    map.on("click", (ev) => choosePlace(ev.latlng.lat, L.Util.wrapNum(ev.latlng.lng, [-180, 180], true), null));
    if (worlds.size) showWorld();
  }

  // From zoom 6 on, the largest towns in view with their names, for orientation.
  const TOWNS_SHOWN = 50, TOWNS_FROM_ZOOM = 6;
  let townLayer = null;
  function showTowns() {
    if (townLayer) { map.removeLayer(townLayer); townLayer = null; }
    if (map.getZoom() < TOWNS_FROM_ZOOM) return;
    if (!towns) { loadScript("towns.js").then(showTowns).catch(report); return; }
    const view = map.getBounds().pad(0.1);
    townLayer = L.layerGroup().addTo(map);
    const placed = [];   // the screen points of the towns shown: a label keeps 60 x 14 px free
    for (let i = 0; i < towns.length && placed.length < TOWNS_SHOWN; i++) {
      const t = towns[i];
      if (!view.contains([t[3], t[4]])) continue;
      const p = map.latLngToContainerPoint([t[3], t[4]]);
      if (placed.some((q) => Math.abs(q.x - p.x) < 60 && Math.abs(q.y - p.y) < 14)) continue;
      placed.push(p);
      L.circleMarker([t[3], t[4]], {radius: 3, color: "#333", weight: 1, fillColor: "#fff", fillOpacity: 1, interactive: false})
        .bindTooltip(t[0], {permanent: true, direction: "right", className: "town-label", offset: [3, 0]})
        .addTo(townLayer);
    }
  }

  const PATH_STYLE = {total: "#c0392b", annular: "#2a6fb0", "annular-total": "#8e44ad"};
  // A lunar eclipse: for each contact, the edge of the region that sees the Moon then.
  const CONTACT_COLOURS = {P1: "#7f8c8d", U1: "#c0392b", U2: "#8e44ad", max: "#111", U3: "#8e44ad", U4: "#c0392b", P4: "#7f8c8d"};
  function drawLunar(date) {
    for (const [name, ut, x, y, z] of lunarEclipses.get(date)) {
      // The circle's longitudes run on across the 180-degree meridian, so no edge spans the map.
      const ring = eclipseCircumstances.moonHorizon(x, y, z, MOON_RADIUS_KM, EARTH_RADIUS_KM);
      for (let i = 1; i < ring.length; i++)
        while (Math.abs(ring[i][1] - ring[i - 1][1]) > 180) ring[i][1] += ring[i][1] < ring[i - 1][1] ? 360 : -360;
      const line = L.polyline(ring, {color: CONTACT_COLOURS[name], weight: name === "max" ? 2 : 1.3,
                                                                  dashArray: name.startsWith("P") ? "5 4" : null, interactive: false});
      line.addTo(pathLayer);
      const r = Math.hypot(x, y, z);
      L.circleMarker([Math.asin(z / r) / DEG, Math.atan2(y, x) / DEG], {radius: 3, color: CONTACT_COLOURS[name]})
        .bindTooltip(`${name} ${ut.substring(11, 19)} UT: the Moon overhead; the line of its colour bounds where the Moon is up`,
                     name === "max" ? {permanent: true, direction: "right", className: "town-label"} : {})
        .addTo(pathLayer);
    }
  }
  const DEG = Math.PI / 180;
  // The partial zone: its limits and the curves of maximum at sunrise and sunset, each curve's
  // longitudes run on across the 180-degree meridian so that no edge spans the map, the whole
  // curve then on the world copy whose middle lies nearest the eclipse's greatest point.
  const ZONE_STYLE = {northern_limit: {color: "#b8860b", weight: 1.8}, southern_limit: {color: "#b8860b", weight: 1.8},
                      maximum_at_sunrise: {color: "#d35400", weight: 1.8, dashArray: "7 4"},
                      maximum_at_sunset: {color: "#7d3c98", weight: 1.8, dashArray: "7 4"}};
  let zoneLayer = null;
  function drawZone(date) {
    if (zoneLayer) map.removeLayer(zoneLayer);
    zoneLayer = L.layerGroup().addTo(map);
    drawnZone = [];
    const zone = zones.get(date), drawn = [];
    if (!zone) return;
    const centre = byDate.get(date).lon;
    for (const kind of Object.keys(ZONE_STYLE)) {
      for (const curve of zone[kind]) {
        const line = curve.map((p) => p.slice());
        for (let i = 1; i < line.length; i++) line[i][1] += 360 * Math.round((line[i - 1][1] - line[i][1]) / 360);
        const lons = line.map((p) => p[1]);
        const shift = 360 * Math.round((centre - (Math.min(...lons) + Math.max(...lons)) / 2) / 360);
        for (const p of line) p[1] += shift;
        L.polyline(line, Object.assign({interactive: false}, ZONE_STYLE[kind])).addTo(zoneLayer);
        drawnZone.push({kind, line});
      }
      if (zone[kind].length) drawn.push(kind);
    }
    document.body.dataset.zoneCurves = drawn.join(" ");
  }
  let drawnZone = [];
  // The legend names only what the chosen eclipse draws.
  let legendBox = null;
  const LEGEND_ITEMS = {
    path: '<span class="swatch path"></span> path of totality or annularity, its central line',
    limits: '<span class="swatch edge"></span> northern and southern limits of the partial eclipse',
    maximum_at_sunrise: '<span class="swatch sunrise"></span> maximum at sunrise',
    maximum_at_sunset: '<span class="swatch sunset"></span> maximum at sunset',
    levels: '<span class="swatch level"></span> magnitude 0.2, 0.4, 0.6, 0.8',
    lunar: '<span class="swatch moon-p"></span> <span class="swatch moon-u"></span> ' +
           '<span class="swatch moon-max"></span> the Moon up at each contact (P, U, maximum)'};
  function showLegend(date) {
    if (!legendBox) return;
    const items = [];
    if (isLunar(date)) items.push("lunar");
    else {
      if ((features.get(date) || []).some((f) => f.properties.feature === "path")) items.push("path");
      const zone = zones.get(date) || {};
      if ((zone.northern_limit || []).length || (zone.southern_limit || []).length) items.push("limits");
      for (const kind of ["maximum_at_sunrise", "maximum_at_sunset"]) if ((zone[kind] || []).length) items.push(kind);
      if (elements.get(date)) items.push("levels");
    }
    legendBox.innerHTML = items.map((k) => LEGEND_ITEMS[k]).join("<br>");
    legendBox.style.display = items.length ? "" : "none";
    legendBox.dataset.items = items.join(" ");
  }
  function drawEclipse(date) {
    showLegend(date);
    if (pathLayer) map.removeLayer(pathLayer);
    pathLayer = L.layerGroup().addTo(map);
    if (zoneLayer) { map.removeLayer(zoneLayer); zoneLayer = null; }
    delete document.body.dataset.zoneCurves;
    if (isLunar(date)) { drawLunar(date); return; }
    drawZone(date);
    const colour = PATH_STYLE[byDate.get(date).type] || "#c0392b";
    for (const f of features.get(date) || []) {
      const kind = f.properties.feature;
      const style = kind === "path" ? {color: colour, weight: 1, fillColor: colour, fillOpacity: 0.3}
                                    : {color: "#111", weight: 1.5};
      L.geoJSON(f, {style, interactive: false, pointToLayer: (feature, at) => L.circleMarker(at, {radius: 5, color: colour})})
        .addTo(pathLayer);
    }
    drawInstants(date);
  }

  // Lines of equal magnitude of the partial eclipse every 0.2, by marching squares over a grid of
  // the largest magnitude seen with the Sun up.
  const MAGNITUDE_LEVELS = [0.2, 0.4, 0.6, 0.8];
  const GRID_STEP = 2, GRID_LIMIT = 88, GRID_TIME_STEP = 3 / 60;
  let magnitudeLayer = null;
  // The grid, a few rows at a time between the page's other work: it calls done(lines) at the end
  // unless stillWanted() says the eclipse has changed meanwhile.
  const GRID_ROWS_PER_TURN = 8;
  function magnitudeLines(e, stillWanted, done) {
    const lats = [], lons = [];
    for (let lat = -GRID_LIMIT; lat <= GRID_LIMIT; lat += GRID_STEP) lats.push(lat);
    for (let lon = -180; lon <= 180; lon += GRID_STEP) lons.push(lon);
    const grid = [];
    (function rows() {
      if (!stillWanted()) return;
      for (let k = 0; k < GRID_ROWS_PER_TURN && grid.length < lats.length; k++) {
        const lat = lats[grid.length];
        grid.push(lons.map((lon) => eclipseCircumstances.visibleMagnitude(e, lat, lon, GRID_TIME_STEP)));
      }
      if (grid.length < lats.length) setTimeout(rows, 0);
      else done(contours(grid, lats, lons));
    })();
  }
  function contours(grid, lats, lons) {
    return MAGNITUDE_LEVELS.map((level) => {
      const segments = [];
      const cut = (i1, j1, i2, j2) => {
        const a = grid[i1][j1], b = grid[i2][j2], f = (level - a) / (b - a);
        return [lats[i1] + f * (lats[i2] - lats[i1]), lons[j1] + f * (lons[j2] - lons[j1])];
      };
      for (let i = 0; i + 1 < lats.length; i++)
        for (let j = 0; j + 1 < lons.length; j++) {
          // The corners counter-clockwise from the south-west; the edges that the level crosses.
          const corners = [[i, j], [i, j + 1], [i + 1, j + 1], [i + 1, j]];
          const crossings = [];
          for (let k = 0; k < 4; k++) {
            const [p, q] = [corners[k], corners[(k + 1) % 4]];
            if ((grid[p[0]][p[1]] > level) !== (grid[q[0]][q[1]] > level)) crossings.push(cut(p[0], p[1], q[0], q[1]));
          }
          if (crossings.length === 2) segments.push(crossings);
          else if (crossings.length === 4) segments.push([crossings[0], crossings[1]], [crossings[2], crossings[3]]);
        }
      return {level, segments};
    });
  }
  function drawMagnitudeLines(date) {
    if (magnitudeLayer) { map.removeLayer(magnitudeLayer); magnitudeLayer = null; }
    const e = elements.get(date);
    if (e) magnitudeLines(e, () => chosen === date, (lines) => showMagnitudeLines(date, lines));
  }
  function showMagnitudeLines(date, lines) {
    if (magnitudeLayer) map.removeLayer(magnitudeLayer);
    magnitudeLayer = L.layerGroup().addTo(map);
    for (const {segments} of lines)
      if (segments.length)
        L.polyline(segments, {color: "#b8860b", weight: 0.9, dashArray: "4 4", interactive: false}).addTo(magnitudeLayer);
    document.body.dataset.magnitudeLines = date;
  }

  // The instants along the central line: a dot every 10 minutes of UT, named every 30.
  const INSTANT_STEP_MINUTES = 10, NAMED_EVERY = 3;
  function centralInstants(date) {
    const e = elements.get(date), found = [];
    if (!e) return found;
    const utStart = e.t0 - e.delta_t / 86400;   // JD UT at t = 0
    const firstMinute = Math.ceil((utStart + e.first / 24 - 0.5) * 1440 / INSTANT_STEP_MINUTES) * INSTANT_STEP_MINUTES;
    for (let minute = firstMinute; ; minute += INSTANT_STEP_MINUTES) {
      const jd = minute / 1440 + 0.5, t = (jd - utStart) * 24;
      if (t > e.last) break;
      const p = eclipseCircumstances.centralPoint(e, t);
      if (p) found.push({jd, minute, latitude: p.latitude, longitude: p.longitude});
    }
    return found;
  }
  function drawInstants(date) {
    const entry = byDate.get(date);
    centralInstants(date).forEach((p) => {
      const label = iso(p.jd).substring(11, 16) + " UT";
      const dot = L.circleMarker([p.latitude, p.longitude], {radius: 2.5, color: "#111", weight: 1, fillColor: "#fff",
                                                             fillOpacity: 1, bubblingMouseEvents: true});
      if (Math.round(p.minute / INSTANT_STEP_MINUTES) % NAMED_EVERY === 0)
        dot.bindTooltip(label, {permanent: true, direction: "top", className: "town-label instant-label", offset: [0, -3]});
      else dot.bindTooltip(`${entry.date} ${label}`);
      dot.addTo(pathLayer);
    });
  }

  // The list of eclipses.
  const list = document.getElementById("eclipses");
  const search = document.getElementById("search"), typeFilter = document.getElementById("type-filter");
  function matches(e, words, type) {
    if (type && e.type !== type) return false;
    return words.every((w) => e.date.startsWith(w) || e.date.includes(w) || String(e.saros) === w ||
                              ("saros" + e.saros) === w || e.type.startsWith(w));
  }
  function fillList() {
    const words = search.value.toLowerCase().replace(/saros\s+/g, "saros").split(/\s+/).filter(Boolean);
    const type = typeFilter.value;
    list.replaceChildren();
    for (const e of catalogue) {
      if (!matches(e, words, type)) continue;
      const li = document.createElement("li");
      li.setAttribute("role", "option");
      li.id = "eclipse-" + e.date;
      li.dataset.date = e.date;
      li.setAttribute("aria-selected", String(e.date === chosen));
      const minutes = Math.floor(e.duration_s / 60), seconds = Math.round(e.duration_s - 60 * minutes);
      const central = e.type !== "partial" && !e.type.startsWith("lunar") && e.central !== false;
      const duration = central ? `${minutes}m${String(seconds).padStart(2, "0")}s · ` : "";
      li.innerHTML = `<b>${e.date}</b> <span class="type">${e.type.replace("lunar-", "lunar ")}</span> ${duration}Saros ${e.saros}`;
      list.appendChild(li);
    }
  }
  search.addEventListener("input", fillList);
  typeFilter.addEventListener("change", fillList);
  list.addEventListener("click", (ev) => {
    const li = ev.target.closest("li");
    if (li) location.hash = li.dataset.date;
  });
  list.addEventListener("keydown", (ev) => {
    const items = Array.from(list.children);
    if (!items.length) return;
    let i = items.findIndex((li) => li.classList.contains("active"));
    if (i < 0) i = items.findIndex((li) => li.dataset.date === chosen);
    if (ev.key === "ArrowDown" || ev.key === "ArrowUp") {
      i = Math.max(0, Math.min(items.length - 1, i + (ev.key === "ArrowDown" ? 1 : -1)));
      items.forEach((li) => li.classList.remove("active"));
      items[i].classList.add("active");
      const item = items[i];
      if (item.offsetTop < list.scrollTop) list.scrollTop = item.offsetTop;
      else if (item.offsetTop + item.offsetHeight > list.scrollTop + list.clientHeight)
        list.scrollTop = item.offsetTop + item.offsetHeight - list.clientHeight;
      list.setAttribute("aria-activedescendant", items[i].id);
      ev.preventDefault();
    } else if (ev.key === "Enter" && i >= 0) {
      location.hash = items[i].dataset.date;
      ev.preventDefault();
    }
  });
  search.addEventListener("keydown", (ev) => {
    if (ev.key === "Enter" && list.firstElementChild) location.hash = list.firstElementChild.dataset.date;
    if (ev.key === "ArrowDown") { list.focus(); ev.preventDefault(); }
  });

  function choose(date) {
    const entry = byDate.get(date);
    if (!entry) { report(new Error("no central eclipse on " + date + " in this atlas")); return; }
    chosen = date;
    for (const li of list.children) li.setAttribute("aria-selected", String(li.dataset.date === date));
    // The chosen row into the list's view, without scrolling the page.
    const selected = document.getElementById("eclipse-" + date);
    if (selected && (selected.offsetTop < list.scrollTop || selected.offsetTop + selected.offsetHeight > list.scrollTop + list.clientHeight))
      list.scrollTop = selected.offsetTop - list.clientHeight / 2;
    const minutes = Math.floor(entry.duration_s / 60), seconds = Math.round(entry.duration_s - 60 * minutes);
    document.getElementById("chosen").textContent =
      `${date}, ${entry.type}, greatest eclipse ${entry.greatest_ut.substring(11, 19)} UT, ` +
      (entry.type === "partial" || isLunar(date) ? "" : entry.central === false ? "non-central, " :
                                                         `${minutes} min ${seconds} s, path ${Math.round(entry.path_width_km)} km wide, `) +
      `Saros ${entry.saros}`;
    load(date).then(() => {
      if (chosen !== date) return;
      drawEclipse(date);
      // The path frames a central eclipse; a partial one, its zone.
      const framing = pathLayer.getLayers().length ? pathLayer : zoneLayer;
      const bounds = framing && framing.getLayers().length ? L.featureGroup(framing.getLayers()).getBounds() : null;
      if (isLunar(date)) {
        const [, , x, y, z] = lunarEclipses.get(date).find((c) => c[0] === "max");
        map.setView([0, Math.atan2(y, x) / DEG], 2, {animate: false});
      }
      else if (bounds && bounds.isValid()) map.fitBounds(bounds, {padding: [20, 20], maxZoom: 5, animate: false});
      if (place) showPanel();
      document.body.dataset.ready = date;
      // After the path is shown: the grid takes a few hundred milliseconds, in turns.
      if (magnitudeLayer) { map.removeLayer(magnitudeLayer); magnitudeLayer = null; }
      if (!isLunar(date)) setTimeout(() => { if (chosen === date) drawMagnitudeLines(date); }, 0);
    }).catch(report);
  }
  function fromHash() {
    const date = decodeURIComponent(location.hash.replace(/^#/, ""));
    if (byDate.has(date)) choose(date);
  }
  window.addEventListener("hashchange", fromHash);

  // A place: its marker and its circumstances.
  function choosePlace(lat, lon, name) {
    place = {lat, lon, name};
    if (!marker) {
      marker = L.circleMarker([lat, lon], {radius: 8, color: "#000", weight: 2, fillColor: "#ffcc00", fillOpacity: 1})
        .addTo(map);
      marker.on("click", (ev) => { L.DomEvent.stopPropagation(ev); showPanel(); });
    }
    marker.setLatLng([lat, lon]);
    showPanel();
  }
  const fixed = (v, d) => v === null || v === undefined ? "" : v.toFixed(d);
  const degreesText = (lat, lon) => `${Math.abs(lat).toFixed(4)}° ${lat < 0 ? "S" : "N"}, ${Math.abs(lon).toFixed(4)}° ${lon < 0 ? "W" : "E"}`;
  function discs(c) {
    // The Sun (radius 40) and the Moon at maximum, north up and east to the left, as seen.
    const r = 40, mx = 50 - c.moon_east * r, my = 50 - c.moon_north * r;
    return `<svg width="100" height="100" viewBox="0 0 100 100" aria-label="The Sun and the Moon at maximum">` +
      `<rect width="100" height="100" fill="#1b2a44"/><circle cx="50" cy="50" r="${r}" fill="#ffd23f"/>` +
      `<circle cx="${mx.toFixed(2)}" cy="${my.toFixed(2)}" r="${(c.moon_radius * r).toFixed(2)}" fill="#333" fill-opacity="0.95"/>` +
      `<text x="4" y="12" font-size="9" fill="#fff">N</text><text x="4" y="96" font-size="9" fill="#fff">E ←</text></svg>`;
  }
  function showPanel() {
    const panel = document.getElementById("panel");
    panel.hidden = false;
    if (!place) return;
    const where = (place.name ? place.name + ", " : "") + degreesText(place.lat, place.lon);
    if (!chosen || !(elements.has(chosen) || lunarEclipses.has(chosen))) {
      panel.innerHTML = `<p>${where}</p><p>Choose an eclipse.</p>`;
      return;
    }
    const r = circumstancesNow(chosen, place.lat, place.lon, 0);
    if (!r.seen) {
      panel.innerHTML = `<p>${where}</p><p class="none" id="no-eclipse">no eclipse seen here</p>`;
      return;
    }
    if (isLunar(chosen)) {
      const rows = r.detail.contacts.map((p) => {
        const jd = julian(p.ut), civil = clock(toSecond(jd), r.zone, true);
        return `<tr data-instant="${p.name}"><td>${p.name}</td><td>${utClock(jd)}</td><td>${civil.time}</td>` +
               `<td>${p.altitude.toFixed(1)}${p.up ? "" : " (down)"}</td></tr>`;
      }).join("");
      const offset = clock(julian(r.max_ut), r.zone, false).offset;
      panel.innerHTML = `<p><b>${where}</b><br>${chosen}: <b id="type-seen">${r.type.replace("lunar-", "")} lunar eclipse</b>, ` +
        `the Moon ${r.moon_alt_max > 0 ? "up" : "down"} at maximum</p><table><thead><tr><th></th><th>UT</th>` +
        `<th>${r.zone} (${offset})</th><th>Moon alt</th></tr></thead><tbody>${rows}</tbody></table>`;
      return;
    }
    const c = r.detail;
    const rows = [["C1", c.c1, c.sun_alt_c1], ["C2", c.c2, null], ["max", c.maximum, c.sun_alt_max],
                  ["C3", c.c3, null], ["C4", c.c4, c.sun_alt_c4], ["sunrise", c.rise, null], ["sunset", c.set, null]]
      .filter((x) => x[1] !== null)
      .sort((a, b) => a[1] - b[1])
      .map(([name, jd, alt]) => {
        const civil = clock(toSecond(jd), r.zone, true);
        return `<tr data-instant="${name}"><td>${name}</td><td>${utClock(jd)}</td><td>${civil.time}</td><td>${fixed(alt, 1)}</td></tr>`;
      }).join("");
    const offset = clock(c.maximum, r.zone, false).offset;
    const central = r.duration_s !== null ? `<br>${r.type_seen === "total" ? "totality" : "annularity"} ` +
      `<b id="duration" data-seconds="${r.duration_s.toFixed(2)}">${Math.floor(Math.round(r.duration_s * 10) / 600)} min ${(Math.round(r.duration_s * 10) / 10 % 60).toFixed(1)} s</b>` : "";
    const below = c.central_below_horizon ? "<br>in the path, but the Sun is down at its central phase" : "";
    panel.innerHTML = `<div class="head"><div><b>${where}</b><br>${chosen}: seen <b id="type-seen">${r.type_seen}</b>` +
      `<br>magnitude <b id="magnitude">${r.magnitude.toFixed(4)}</b>, obscuration <b id="obscuration">${r.obscuration.toFixed(4)}</b>` +
      `${central}${below}<br>Sun at maximum: altitude ${r.sun_alt_max.toFixed(1)}°, azimuth ${r.sun_az_max.toFixed(1)}°</div>` +
      `${discs(c)}</div><table><thead><tr><th></th><th>UT</th><th>${r.zone} (${offset})</th><th>Sun alt</th></tr></thead>` +
      `<tbody>${rows}</tbody></table>`;
  }

  // The place search over the gazetteer.
  const placeInput = document.getElementById("place"), places = document.getElementById("places");
  const fold = (s) => s.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
  let townNames = null;
  function findTowns() {
    const q = fold(placeInput.value.trim());
    places.replaceChildren();
    if (!q || !towns) return;
    if (!townNames) townNames = towns.map((t) => fold(t[0]));
    const found = [];
    for (let i = 0; i < towns.length && found.length < 8; i++) if (townNames[i].startsWith(q)) found.push(towns[i]);
    for (const t of found) {
      const li = document.createElement("li");
      li.setAttribute("role", "option");
      li.textContent = `${t[0]}, ${t[1]}${t[2] ? " " + t[2] : ""} (${t[5].toLocaleString("en")})`;
      li.addEventListener("click", () => goTo(t));
      places.appendChild(li);
    }
  }
  function goTo(t) {
    places.replaceChildren();
    placeInput.value = `${t[0]}, ${t[1]}`;
    choosePlace(t[3], t[4], `${t[0]}, ${t[1]}`);
    map.setView([t[3], t[4]], 9, {animate: false});
  }
  placeInput.addEventListener("focus", () => { if (!towns) loadScript("towns.js").then(findTowns).catch(report); });
  placeInput.addEventListener("input", () => {
    if (towns) findTowns(); else loadScript("towns.js").then(findTowns).catch(report);
  });
  placeInput.addEventListener("keydown", (ev) => {
    if (ev.key === "Enter" && places.firstElementChild) places.firstElementChild.click();
  });

  function report(error) {
    const panel = document.getElementById("panel");
    panel.hidden = false;
    panel.textContent = error.message;
  }

  window.atlas = {circumstances, load, choose: (date) => { location.hash = date; }, get map() { return map; },
                  get borders() { return worldScale; }, get place() { return place; },
                  elements: (date) => elements.get(date), centralInstants, zone: (date) => zones.get(date),
                  get drawnZone() { return drawnZone; }};
  document.addEventListener("DOMContentLoaded", () => {
    startMap();
    fillList();
    if (location.hash) fromHash();
  });
})();
