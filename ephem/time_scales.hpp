// Calendar, clock and time scales. Julian dates are extended reals in days; JD x.5 is 0h.
#pragma once
#include <cstdint>
#include "platform/real.hpp"

// Indexed by month 1..12 (entry 0 unused).
extern const char* const MONTH_NAMES[13];     // 11 characters: name right-aligned in 10, one blank
extern const char* const MONTH_NUMBERS[13];   // "01".."12"

// Calendar date and time of day of a JD (Gregorian from JD 2299161, Julian before).
void jd_to_date(Real jd, std::int16_t& day, std::int16_t& month, std::int16_t& year, Real& seconds);

// JD of 0h of a calendar date (Gregorian from 15 October 1582, Julian before).
Real date_to_jd(int day, int month, int year);

// Splits seconds since 0h into hours, minutes and seconds (no carry into the date).
void seconds_to_hms(Real seconds, std::int16_t& hours, std::int16_t& minutes, Real& secs);

// UT to TT through Delta T (0 before 1956, tables from 1956 to 2006, 65.184 s after).
Real ut_to_tt(Real jd_ut, Real& delta_t_days);
inline Real ut_to_tt(Real jd_ut)
{
    Real delta_t_days;
    return ut_to_tt(jd_ut, delta_t_days);
}

// TT to TDB through the main periodic term.
Real tt_to_tdb(Real jd_tt);

// The ephemeris instant of a UT instant: tt_to_tdb(ut_to_tt(jd_ut)).
inline Real ut_to_tdb(Real jd_ut) { return tt_to_tdb(ut_to_tt(jd_ut)); }
