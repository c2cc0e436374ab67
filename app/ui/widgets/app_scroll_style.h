#pragma once

class QAbstractScrollArea;
class QScrollArea;
class QWidget;

namespace corvane {

// A scroll area on a dark surface: no frame, nothing painted behind its content (also for a
// QScrollArea's widget, which Qt fills by default) and thin scroll bars in the outline colour.
// Call it after the widget is set.
// Also keeps hover with the content (followPointerWhileScrolling).
void applyAppScrollStyle(QAbstractScrollArea* area);

// Scrolling moves the content under a pointer that stays still, and the toolkit tells widgets
// that the pointer entered or left only when it moves: after each scroll the pointer's place is
// given again, so the card that scrolled away loses its hover look and the one now under the
// pointer gains it.
void followPointerWhileScrolling(QAbstractScrollArea* area);

// A styled area that scrolls content up and down at the area's width; content may be set later.
QScrollArea* appVerticalScrollArea(QWidget* content = nullptr);

}  // namespace corvane
