/*
 * Maps a host channel-layout number to a stem format, or throws CDAEError for any other layout.
 */
#include "platform/rtas/rtas_types.h"

RTAS_StemFormat RTAS_StemFormatFromLayout(int32_t layout) {
    switch (layout) {
    case 0:
        return kRTAS_StemMono;
    case 1:
        return kRTAS_StemStereo;
    default:
        throw CDAEError(kRTAS_ErrGeneric);
    }
}
