#pragma once

class QCoreApplication;

namespace corvane {

// Makes the toolkit's own texts (file dialogs, standard buttons, the text fields' context menu)
// speak Chinese like the rest of the app, from the toolkit's translations folder. False when
// they are not installed; the toolkit then keeps its English. Safe to call again.
bool loadToolkitTranslations(QCoreApplication& application);

}  // namespace corvane
