/*
 * Arranges items left to right and starts a new run when the next one no longer fits the width.
 * Measuring and placing share one routine, arrange(), so the height reported for a width matches
 * the geometry set later. Empty items, such as hidden widgets, take neither room nor spacing.
 * Changing a spacing or the alignment invalidates the layout so that it is computed again.
 */
#include "app/ui/widgets/app_wrap_layout.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace corvane {

AppWrapLayout::AppWrapLayout(QWidget* parent, int spacing, int runSpacing)
    : QLayout(parent), m_spacing(spacing), m_runSpacing(runSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and takeAt() hands that ownership to the caller, hence the delete.
// Deleting a widget's item leaves the widget itself alone.
AppWrapLayout::~AppWrapLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void AppWrapLayout::setRunAlignment(Qt::Alignment alignment) {
    m_runAlignment = alignment;
    invalidate();
}

void AppWrapLayout::setSpacing(int spacing) {
    m_spacing = spacing;
    invalidate();
}

void AppWrapLayout::setRunSpacing(int spacing) {
    m_runSpacing = spacing;
    invalidate();
}

void AppWrapLayout::addItem(QLayoutItem* item) { m_items.append(item); }

// value() answers null outside the list, which is how Qt's layout iteration finds the end.
QLayoutItem* AppWrapLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem* AppWrapLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.takeAt(index);
}

int AppWrapLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// The widest item decides, not the sum, because every item can wrap onto a run of its own.
QSize AppWrapLayout::minimumSize() const {
    QSize size;
    for (const auto* item : m_items) {
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize AppWrapLayout::sizeHint() const {
    // One run holding everything.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const auto* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        width += hint.width() + (shown > 0 ? m_spacing : 0);
        height = std::max(height, hint.height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void AppWrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AppWrapLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Run {
        std::vector<std::pair<QLayoutItem*, QSize>> items;
        int width = 0;
        int height = 0;
    };
    std::vector<Run> runs(1);
    for (auto* item : m_items) {
        if (item->isEmpty()) continue;
        QSize hint = item->sizeHint();
        // An item wider than the area is narrowed to it but keeps its hinted height.
        hint.setWidth(std::min(hint.width(), std::max(area.width(), 0)));
        Run* run = &runs.back();
        const int needed = run->items.empty() ? hint.width() : run->width + m_spacing + hint.width();
        // With a width of 100, spacing 8 and items of 40, 40 and 30, the second makes 88 and
        // stays; the third would make 126 and opens a new run. The first item of a run is accepted
        // without this test, so no run is left empty by wrapping.
        if (!run->items.empty() && needed > area.width()) {
            runs.emplace_back();
            run = &runs.back();
        }
        run->width = run->items.empty() ? hint.width() : run->width + m_spacing + hint.width();
        run->height = std::max(run->height, hint.height());
        run->items.emplace_back(item, hint);
    }

    int y = area.top();
    bool first = true;
    for (const auto& run : runs) {
        if (run.items.empty()) continue;
        if (!first) y += m_runSpacing;
        first = false;
        int x = area.left();
        // QRect::right() is left + width - 1, hence the + 1: an area from 0 of width 100 puts a
        // run of 88 at x 12.
        if (m_runAlignment & Qt::AlignRight) x = area.right() + 1 - run.width;
        else if (m_runAlignment & Qt::AlignHCenter) x = area.left() + (area.width() - run.width) / 2;
        for (const auto& [item, size] : run.items) {
            // Items lower than their run are centred in its height.
            if (apply) item->setGeometry(QRect(QPoint(x, y + (run.height - size.height()) / 2), size));
            x += size.width() + m_spacing;
        }
        y += run.height;
    }
    const QMargins m = contentsMargins();
    return y - area.top() + m.top() + m.bottom();
}

}  // namespace corvane
