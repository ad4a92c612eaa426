// The Win32 and Direct3D 8 headers next to our own result codes. Windows
// declares HRESULT as LONG and the codes as macros; ours are int32_t
// constants with the same values. Renaming Windows' type while its headers
// are read and dropping its macros lets both live in one file: the values
// convert implicitly at every call. The ANSI names the seams use for
// their own operations are dropped too.
#pragma once

#define HRESULT WinHRESULT
#include <windows.h>
#include <mmsystem.h>
#include <d3d8.h>
#undef HRESULT
#undef S_OK
#undef S_FALSE
#undef E_FAIL
#undef E_NOTIMPL
#undef E_OUTOFMEMORY
#undef E_INVALIDARG
#undef D3DERR_OUTOFVIDEOMEMORY
#undef D3DERR_DEVICELOST
#undef D3DERR_DEVICENOTRESET
#undef D3DERR_NOTAVAILABLE
#undef D3DERR_INVALIDCALL
#undef SUCCEEDED
#undef FAILED
// The seams name their operations after the Win32 functions; the A forms are
// always called by their full names here.
#undef DrawText
#undef LoadString
#undef GetMonitorInfo
#undef EnumDisplayDevices
#undef EnumDisplaySettings
#undef PostMessage
#undef GetCommandLine
#undef MessageBox

#include "core/hresult.h"
