#include "SimulatedInstrument.h"

// The instrument's boot loader: it answers the Identity Request with member
// code 01 03 and takes firmware images.
void SimulatedInstrument::handleBootLoaderMessage (const uint8_t* d, int size)
{
    if (size == 6 && d[1] == 0x7e && d[3] == 0x06 && d[4] == 0x01)
        answerIdentityRequest (options);
}
