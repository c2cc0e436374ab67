#pragma once

class QAbstractScrollArea;
class QScrollArea;
class QWidget;

namespace corvane {

// A scroll area on a dark surface: no frame, nothing painted behind its content (also for a
// QScrollArea's widget, which Qt fills by default) and thin scroll bars in the outline colour.
// Call it after the widget is set.
void applyAppScrollStyle(QAbstractScrollArea* area);

// A styled area that scrolls content up and down at the area's width; content may be set later.
QScrollArea* appVerticalScrollArea(QWidget* content = nullptr);

}  // namespace corvane
