// Which characters reach below the baseline, for labels that centre with their descenders.
#include "state.h"

namespace ripshow::complete {

bool HasDescender(uint8_t c)
{
    switch (c) {
    case 'Q':
    case 'g':
    case 'j':
    case 'p':
    case 'q':
    case 'y':
    case 128:
    case 135:
    case 152:
    case 159:
    case 171:
    case 172:
    case 230:
    case 244: return true;
    default: return c >= 176 && c <= 223;
    }
}

} // namespace ripshow::complete
