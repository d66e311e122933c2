#include "FloatingPointMode.h"

#include <cfenv>

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

namespace {

void SetExtendedPrecisionRoundToNearest(bool trapErrors)
{
    std::fesetround(FE_TONEAREST);
#if defined(__i386__) || defined(__x86_64__)
    // Denormal operand, underflow and inexact stay masked; the three error traps follow trapErrors.
    fpu_control_t word = _FPU_EXTENDED | _FPU_RC_NEAREST | _FPU_MASK_DM | _FPU_MASK_UM | _FPU_MASK_PM;
    if (!trapErrors)
        word |= _FPU_MASK_IM | _FPU_MASK_ZM | _FPU_MASK_OM;
    _FPU_SETCW(word);
#endif
    std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__GLIBC__)
    if (trapErrors)
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW); // also arms the SSE unit
    else
        fedisableexcept(FE_ALL_EXCEPT);
#endif
}

} // namespace

void SetUiThreadFloatingPointMode()
{
    SetExtendedPrecisionRoundToNearest(false);
}

void SetWorkerThreadFloatingPointMode()
{
    SetExtendedPrecisionRoundToNearest(true);
}
