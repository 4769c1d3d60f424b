/*
 * Defines the shared version string from ZELVO_VERSION, which the build must supply.
 */
#include "app/ZvVersion.h"

const char* const ZvVersion = ZELVO_VERSION;
