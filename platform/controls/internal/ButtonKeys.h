#pragma once

#if !defined(ZENTHORAL_BUILDING_PLATFORM_CONTROLS)
#error "internal to platform/controls"
#endif

class QPushButton;

// Return and Enter press a push button that has the focus, as Space already does; the toolkit
// presses a button with them only inside dialogs.
void PressOnEnter(QPushButton& button);
