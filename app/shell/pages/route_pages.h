#pragma once

#include "app/shell/pages/placeholder_page.h"

#include <cstdint>
#include <optional>

namespace corvane {

// The pages behind the routes, each for now a placeholder with the route's title.

class MyDramasPage : public PlaceholderPage {
    Q_OBJECT
public:
    static constexpr char kKey[] = "my-dramas-page";
    explicit MyDramasPage(QWidget* parent = nullptr);
};

// The published work whose id the route names.
class WorkDetailPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit WorkDetailPage(QString workId, QWidget* parent = nullptr);
    const QString& workId() const { return m_workId; }

private:
    QString m_workId;
};

// The workbench of a project, or of a new creation draft without one. Its key names the
// project, so another project always gets a new page.
class WorkbenchPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit WorkbenchPage(std::optional<std::int64_t> projectId, QWidget* parent = nullptr);
    const std::optional<std::int64_t>& projectId() const { return m_projectId; }

    // "mv-maker-project-new", or "mv-maker-project-" followed by the id.
    static QString keyFor(const std::optional<std::int64_t>& projectId);

private:
    std::optional<std::int64_t> m_projectId;
};

}  // namespace corvane
