#include "platform/threads/FloatingPointMode.h"

#include <cfenv>

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

namespace {

void SetExtendedPrecisionRoundToNearest(bool trapErrors)
{
    std::fesetround(FE_TONEAREST);
    // Flags inherited from the creating thread are cleared before any trap is armed: an armed trap
    // with its flag already set would fire at the next x87 instruction.
    std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__i386__) || defined(__x86_64__)
    // Denormal operand, underflow and inexact stay masked; the three error traps follow trapErrors.
    fpu_control_t word = _FPU_EXTENDED | _FPU_RC_NEAREST | _FPU_MASK_DM | _FPU_MASK_UM | _FPU_MASK_PM;
    if (!trapErrors)
        word |= _FPU_MASK_IM | _FPU_MASK_ZM | _FPU_MASK_OM;
    _FPU_SETCW(word);
#endif
#if defined(__GLIBC__)
    // Masks the SSE unit too, which a new thread inherits from its creator and _FPU_SETCW leaves alone.
    fedisableexcept(FE_ALL_EXCEPT);
    if (trapErrors)
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW); // also arms the SSE unit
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
