// suntab: sunrise, sunset, length of day and culmination for the site of "ephris.ini".
#include "site/site_settings.hpp"
#include "site/sun_table.hpp"

int main()
{
    SiteRun run;
    site_start_up(run, SITE_SUNTAB);
    write_sun_table(run);
    site_shut_down(run);
    return 0;
}
