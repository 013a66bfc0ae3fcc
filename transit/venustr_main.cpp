// venustr: the transits of Venus over the span of "orbixp.bin", listed in "venpas.txt".
#include "transit/transit_search.hpp"

int main()
{
    transit_program(VENUS_TRANSITS);
    return 0;
}
