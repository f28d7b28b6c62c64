#include "SimulatedInstrument.h"

// Preset dumps (slot command 1A, then 19) and uploads (15, 16, 17, then 1B).
bool SimulatedInstrument::handlePresetMessage (const uint8_t*, int)
{
    return false;
}
