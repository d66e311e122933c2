#pragma once

// Qt 6.4 has no image format for a window on an X display of fewer than 15 bits a pixel: on an 8-bit
// one its widgets get a device no painter can draw on, whatever the visual class (all six of Xvfb's),
// QT_XCB_NATIVE_PAINTING, or MIT-SHM and XRender turned off. The window would stay blank, with standard
// error filling with "QPainter::begin: Paint device returned engine == 0". The program ends instead with
// the platform's error report (EPlatformError, exit code 1), as when no display can be opened; on
// standard error alone, as a box could not be painted either.
// Called in the UI thread once the application object exists, before the error boxes are served.
// It can go when the toolkit paints on an 8-bit display (Xvfb -screen 0 640x480x8).
void RefuseUnpaintableDisplay();
