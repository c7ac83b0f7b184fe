#pragma once
// Windows only: the system API for the platform layer, without its min and max macros and the
// parts that the layer does not use.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
