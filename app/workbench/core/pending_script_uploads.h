#pragma once

#include "platform/provider_scope.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace corvane {

// A script file waiting for the workbench of the project made for it.
struct PendingScriptUpload final {
    QString fileName;
    QByteArray bytes;

    bool operator==(const PendingScriptUpload&) const = default;
};

using PendingScriptUploads = std::map<std::int64_t, PendingScriptUpload>;

// The uploads by project id. Every write makes a new map, so a reader's copy never changes under
// it; the workbench page takes its project's entry when it opens the project.
class PendingScriptUploadsStore final {
public:
    std::shared_ptr<const PendingScriptUploads> current() const { return m_uploads; }
    std::optional<PendingScriptUpload> find(std::int64_t projectId) const;
    // Replaces an upload of the same project.
    void put(std::int64_t projectId, PendingScriptUpload upload);
    // The project's upload, removed; none when there is none.
    std::optional<PendingScriptUpload> take(std::int64_t projectId);

private:
    std::shared_ptr<const PendingScriptUploads> m_uploads = std::make_shared<const PendingScriptUploads>();
};

extern const platform::Provider<PendingScriptUploadsStore> pendingScriptImportsProvider;

}  // namespace corvane
