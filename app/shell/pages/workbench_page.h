#pragma once

#include "platform/provider_scope.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace corvane {

class DesktopStyleScope;
class WorkbenchSessionGate;

// The workbench of a project, or of a new creation draft without one: the session gate, from
// 600 px wide inside the desktop style. Its key names the project, so another project always
// gets a new page.
class WorkbenchPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDesktopFrom = 600;

    WorkbenchPage(platform::ProviderRef ref, std::optional<std::int64_t> projectId, QWidget* parent = nullptr);

    const std::optional<std::int64_t>& projectId() const { return m_projectId; }
    WorkbenchSessionGate* gate() const { return m_gate; }
    DesktopStyleScope* desktopScope() const { return m_desktop; }

    // "mv-maker-project-new", or "mv-maker-project-" followed by the id.
    static QString keyFor(const std::optional<std::int64_t>& projectId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<std::int64_t> m_projectId;
    DesktopStyleScope* m_desktop;
    WorkbenchSessionGate* m_gate;
};

}  // namespace corvane
