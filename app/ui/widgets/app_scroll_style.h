#pragma once

class QAbstractScrollArea;

namespace corvane {

// A scroll area on a dark surface: no frame, nothing painted behind its content (also for a
// QScrollArea's widget, which Qt fills by default) and thin scroll bars in the outline colour.
// Call it after the widget is set.
void applyAppScrollStyle(QAbstractScrollArea* area);

}  // namespace corvane
