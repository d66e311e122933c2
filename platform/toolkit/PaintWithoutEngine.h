#pragma once

class QEvent;
class QObject;

// With no memory left for the window's image, Qt 6.4 hands its widgets a device no painter can draw on;
// the boxes' and the memo's text caret then dereference the missing paint engine and crash. Such a
// paint is skipped: the window stays unpainted until a later paint finds memory, and goes on working.
// True for a paint event that is to be skipped. It can go when the toolkit's own carets check their
// painter (tst_nowindowimage passes with it taken out).
bool SkipsPaintWithoutEngine(QObject* receiver, QEvent* event);
