#include "formats/event_table.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "ephem/constants.hpp"
#include "ephem/time_scales.hpp"
#include "formats/csv_file.hpp"
#include "platform/number_format.hpp"

namespace ephris {

namespace {

// "2024-04-08T13:40:50.123-05:00" as "2024-04-08 13:40:50": the instant rounded to the second
// first, so the text rounds rather than cuts.
std::string civil_seconds_text(Real jd, Real offset)
{
    const Real rounded = std::round((jd + offset) * SECONDS_PER_DAY) / SECONDS_PER_DAY - offset;
    std::string text = iso_civil_text(rounded, offset);
    text = text.substr(0, text.find('.'));
    text[text.find('T')] = ' ';
    return text;
}

std::string number_text(const EventCell& c) { return fmt_real(c.value, 0, c.decimals); }

std::string cell_text(const EventCell& c)
{
    switch (c.kind) {
    case EventCell::Kind::TEXT: return c.text;
    case EventCell::Kind::NUMBER: return number_text(c);
    case EventCell::Kind::INSTANT: return civil_seconds_text(c.value, c.offset);
    case EventCell::Kind::EMPTY: break;
    }
    return "";
}

// The columns that hold an instant in some row: CSV splits them in two.
std::vector<bool> instant_columns(const EventTable& table)
{
    std::vector<bool> instant(table.columns.size(), false);
    for (const EventRow& row : table.rows)
        for (std::size_t i = 0; i < row.cells.size() && i < instant.size(); ++i)
            if (row.cells[i].kind == EventCell::Kind::INSTANT) instant[i] = true;
    return instant;
}

// "20240408T184050Z", the UTC form of RFC 5545, rounded to the second.
std::string ics_time(Real jd)
{
    std::string iso = iso_ut_text(jd, 0);
    iso.erase(std::remove_if(iso.begin(), iso.end(), [](char ch) { return ch == '-' || ch == ':'; }), iso.end());
    return iso;
}

// A TEXT value of RFC 5545: backslash, semicolon, comma and newline escaped.
std::string ics_escape(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        if (ch == '\\' || ch == ';' || ch == ',') out += '\\';
        if (ch == '\n') {
            out += "\\n";
            continue;
        }
        out += ch;
    }
    return out;
}

// A content line folded after 75 octets (never inside a UTF-8 character), ending CR LF.
void ics_line(std::string& out, const std::string& line)
{
    std::size_t at = 0, limit = 75;
    while (line.size() - at > limit) {
        std::size_t cut = at + limit;
        while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out += line.substr(at, cut - at) + "\r\n ";
        at = cut;
        limit = 74;
    }
    out += line.substr(at) + "\r\n";
}

} // namespace

EventCell empty_cell() { return {}; }

EventCell text_cell(std::string text)
{
    EventCell c;
    c.kind = EventCell::Kind::TEXT;
    c.text = std::move(text);
    return c;
}

EventCell number_cell(Real value, int decimals)
{
    EventCell c;
    c.kind = EventCell::Kind::NUMBER;
    c.value = value;
    c.decimals = decimals;
    return c;
}

EventCell instant_cell(Real jd, Real offset_days)
{
    if (jd == 0) return empty_cell();
    EventCell c;
    c.kind = EventCell::Kind::INSTANT;
    c.value = jd;
    c.offset = offset_days;
    return c;
}

std::string event_table_text(const EventTable& table)
{
    std::vector<std::vector<std::string>> lines{table.columns};
    for (const EventRow& row : table.rows) {
        std::vector<std::string> line;
        for (const EventCell& c : row.cells) line.push_back(c.kind == EventCell::Kind::EMPTY ? "--" : cell_text(c));
        lines.push_back(std::move(line));
    }
    std::vector<std::size_t> width(table.columns.size(), 0);
    for (const auto& line : lines)
        for (std::size_t i = 0; i < line.size() && i < width.size(); ++i) width[i] = std::max(width[i], line[i].size());
    std::string out;
    for (const std::string& h : table.heading) out += h + "\n";
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            text += line[i];
            if (i + 1 < line.size()) text += std::string(width[i] - line[i].size() + 2, ' ');
        }
        out += text + "\n";
    }
    return out;
}

std::string event_table_csv(const EventTable& table)
{
    const std::vector<bool> instant = instant_columns(table);
    std::string out;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (i > 0) out += ",";
        out += instant[i] ? table.columns[i] + "_ut," + table.columns[i] + "_civil" : table.columns[i];
    }
    out += "\n";
    for (const EventRow& row : table.rows) {
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            if (i > 0) out += ",";
            const EventCell c = i < row.cells.size() ? row.cells[i] : empty_cell();
            if (c.kind == EventCell::Kind::INSTANT)
                out += iso_ut_text(c.value) + "," + iso_civil_text(c.value, c.offset);
            else
                out += csv_field(cell_text(c)) + (instant[i] ? "," : "");
        }
        out += "\n";
    }
    return out;
}

std::string event_table_json(const EventTable& table)
{
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    for (const EventRow& row : table.rows) {
        nlohmann::ordered_json object;
        object["event"] = row.event;
        for (std::size_t i = 0; i < row.cells.size() && i < table.columns.size(); ++i) {
            const EventCell& c = row.cells[i];
            switch (c.kind) {
            case EventCell::Kind::TEXT: object[table.columns[i]] = c.text; break;
            // The number as the text prints it, so JSON says no more digits than it means (one of
            // no decimals, a Saros number or a width in whole kilometres, as an integer).
            case EventCell::Kind::NUMBER:
                if (c.decimals == 0)
                    object[table.columns[i]] = std::stoll(number_text(c));
                else
                    object[table.columns[i]] = std::stod(number_text(c));
                break;
            case EventCell::Kind::INSTANT:
                object[table.columns[i]] = {{"ut", iso_ut_text(c.value)}, {"civil", iso_civil_text(c.value, c.offset)}};
                break;
            case EventCell::Kind::EMPTY: break;
            }
        }
        events.push_back(std::move(object));
    }
    return events.dump(2) + "\n";
}

std::string event_table_ics(const EventTable& table, const std::string& product, Real stamp)
{
    std::string out;
    ics_line(out, "BEGIN:VCALENDAR");
    ics_line(out, "VERSION:2.0");
    ics_line(out, "PRODID:" + product);
    ics_line(out, "CALSCALE:GREGORIAN");
    long index = 0;
    for (const EventRow& row : table.rows)
        for (const CalendarEntry& e : row.calendar) {
            ics_line(out, "BEGIN:VEVENT");
            ics_line(out, "UID:" + ics_time(e.start) + "-" + row.event + "-" + std::to_string(++index) + "@ephris");
            ics_line(out, "DTSTAMP:" + ics_time(stamp));
            ics_line(out, "DTSTART:" + ics_time(e.start));
            if (ics_time(e.end) > ics_time(e.start)) ics_line(out, "DTEND:" + ics_time(e.end));
            ics_line(out, "SUMMARY:" + ics_escape(e.summary));
            ics_line(out, "TRANSP:TRANSPARENT");
            ics_line(out, "END:VEVENT");
        }
    ics_line(out, "END:VCALENDAR");
    return out;
}

} // namespace ephris
