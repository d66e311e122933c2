#pragma once

#if !defined(ZENTHORAL_BUILDING_PLATFORM_TOOLKIT)
#error "internal to platform/toolkit"
#endif

#include <QtGlobal>

class QString;

// What a message of the toolkit's tells the program. The toolkit tells some of its failures only in a
// message's words; this is the one place that reads them. Words of Qt 6.4's: a newer Qt may word them
// otherwise, and the tests of the lost display, the refused thread and the missing display then fail.
enum class ToolkitMessageKind {
    Ordinary, // shown and let be
    Fatal, // the toolkit aborts after it, as when no display can be opened
    RefusedThread, // the system refused the toolkit a thread of its own; it runs on without it
    LostDisplay, // the connection to the X server or the Wayland compositor broke: the server is gone
};

ToolkitMessageKind ClassifyToolkitMessage(QtMsgType type, const QString& message);
