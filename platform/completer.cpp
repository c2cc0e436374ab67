/*
 * Keeps suspended coroutines in a list whose nodes remember their own position, so unlinking one
 * needs no search.
 */
#include "platform/completer.h"

namespace corvane::platform::detail {

void WaiterList::push(Node* node) {
    node->position = m_nodes.insert(m_nodes.end(), node);
    node->queued = true;
}

void WaiterList::remove(Node* node) {
    if (!node->queued) return;
    m_nodes.erase(node->position);
    node->queued = false;
}

void WaiterList::resumeAll() {
    while (!m_nodes.empty()) {
        Node* node = m_nodes.front();
        // Unlinked first, since resuming may destroy the node.
        remove(node);
        node->handle.resume();
    }
}

}  // namespace corvane::platform::detail
