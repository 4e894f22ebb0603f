#pragma once

// Symbols of libReelsiftlib.so are hidden unless marked with this macro.
#if defined(REELSIFT_BUILDING_LIBRARY)
#define REELSIFT_EXPORT __attribute__((visibility("default")))
#else
#define REELSIFT_EXPORT
#endif
