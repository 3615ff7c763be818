// The Windows headers, once for the backend: the Unicode functions only, no min and max
// macros, and none of the headers' macros that spell a name the window layer uses itself
// (Platform::MessageBox, Painter::DrawText).
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

// windows.h first: the others build on it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <cderr.h>
// clang-format on

#undef MessageBox
#undef DrawText
