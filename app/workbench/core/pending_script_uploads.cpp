/*
 * Holds uploads in an immutable map behind a shared pointer; put and take copy the map, change the
 * copy and swap the pointer. QByteArray shares its data implicitly, so such a copy does not
 * duplicate the file bytes.
 */
#include "app/workbench/core/pending_script_uploads.h"

namespace corvane {

std::optional<PendingScriptUpload> PendingScriptUploadsStore::find(std::int64_t projectId) const {
    const auto it = m_uploads->find(projectId);
    if (it == m_uploads->end()) return std::nullopt;
    return it->second;
}

void PendingScriptUploadsStore::put(std::int64_t projectId, PendingScriptUpload upload) {
    auto next = std::make_shared<PendingScriptUploads>(*m_uploads);
    (*next)[projectId] = std::move(upload);
    m_uploads = std::move(next);
}

std::optional<PendingScriptUpload> PendingScriptUploadsStore::take(std::int64_t projectId) {
    auto found = find(projectId);
    // A miss returns before the copy, so current() keeps giving the same map.
    if (!found) return std::nullopt;
    auto next = std::make_shared<PendingScriptUploads>(*m_uploads);
    next->erase(projectId);
    m_uploads = std::move(next);
    return found;
}

const platform::Provider<PendingScriptUploadsStore> pendingScriptImportsProvider{
    QStringLiteral("pendingScriptImports"),
    [](platform::ProviderRef&) { return std::make_shared<PendingScriptUploadsStore>(); }};

}  // namespace corvane
