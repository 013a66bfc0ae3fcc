// mercutr: the transits of Mercury over the span of "orbixp.bin", listed in "merpas.txt".
#include "transit/transit_search.hpp"

int main()
{
    transit_program(MERCURY_TRANSITS);
    return 0;
}
