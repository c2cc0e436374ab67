#pragma once

class QLayout;

namespace corvane {

// Takes every item out of layout. Its views are hidden and deleted later, not now: one of them
// may hold the control whose tap is being handled.
void clearLayoutItems(QLayout* layout);

}  // namespace corvane
