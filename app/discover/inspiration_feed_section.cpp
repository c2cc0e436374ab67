/*
 * Shows the feed notifier's state under a fixed heading: the grid or a placeholder, and below it
 * an optional footer. Each change of state runs refresh(), which discards the old placeholder and
 * footer and builds what the new state calls for. The grid comes from outside and is only filled
 * through the showItems callback and shown or hidden. The retry buttons call the notifier, whose
 * next change leads back into refresh().
 */
#include "app/discover/inspiration_feed_section.h"

#include "app/core/crash_report_zone.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_empty_state.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_loading_indicator.h"
#include "app/ui/widgets/app_spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

// Both grid and showItems may be empty; they are tested before each use.
InspirationFeedSection::InspirationFeedSection(std::shared_ptr<InspirationFeedNotifier> feed, QWidget* grid,
                                               ShowItems showItems, QWidget* parent)
    : QWidget(parent), m_feed(std::move(feed)), m_grid(grid), m_showItems(std::move(showItems)) {
    setObjectName(QString::fromLatin1(kKey));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(appLabel(QStringLiteral("灵感广场"), AppTextStyle{.size = 24, .weight = 800,
                                                                        .color = appColor(AppPalette::kMainText)}));
    m_layout->addSpacing(18);
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, appColor(AppPalette::kBorder));
    line->setPalette(palette);
    m_layout->addWidget(line);
    m_layout->addSpacing(22);
    if (m_grid) m_layout->addWidget(m_grid);  // index 4
    // With this as the receiver, the connection ends when the section is destroyed.
    connect(m_feed.get(), &platform::NotifierBase::changed, this, &InspirationFeedSection::refresh);
    // The signal reports only later changes, so the current state has to be drawn once by hand.
    refresh();
}

void InspirationFeedSection::refresh() {
    const auto& state = m_feed->state();
    // The retry buttons live in these views and may be the ones being pressed right now.
    for (QWidget* old : {m_placeholder.data(), m_footer.data()}) {
        if (!old) continue;
        // deleteLater() waits for the event loop, so the old view is hidden and taken out of the
        // layout now. Clearing its name keeps a lookup by name from finding it beside its
        // replacement.
        old->hide();
        m_layout->removeWidget(old);
        old->setObjectName(QString());
        old->deleteLater();
    }
    QWidget* placeholder = nullptr;
    // The button callbacks capture this shared_ptr, which keeps the notifier alive for them
    // without going through the section.
    const auto feed = m_feed;
    // The order of the cases matters: loading comes before error, and each placeholder needs an
    // empty list. A refresh over existing items therefore leaves the grid on screen.
    if (state.isLoading && state.items.isEmpty()) {
        m_kind = QStringLiteral("loading");
        placeholder = new AppLoadingIndicator(kLoadingText);
    } else if (state.errorMessage && state.items.isEmpty()) {
        m_kind = QStringLiteral("error");
        placeholder = new AppErrorState(*state.errorMessage, kRetryText, [feed] { runInZone(feed->refresh()); });
    } else if (state.items.isEmpty()) {
        m_kind = QStringLiteral("empty");
        placeholder = new AppEmptyState(kEmptyText, AppIcon(AppGlyph::infoOutline));
    } else {
        m_kind = QStringLiteral("grid");
    }
    // Called for an empty list too, so the hidden grid does not keep works from an earlier state.
    if (m_showItems) m_showItems(state.items);
    if (m_grid) m_grid->setVisible(placeholder == nullptr);
    if (placeholder) {
        placeholder->setObjectName(QStringLiteral("workbench-script-inspiration-") + m_kind);
        placeholder->setFixedHeight(kPlaceholderHeight);
        // Items 0 to 3 are the heading, a gap, the line and a gap, so the placeholder lands just
        // ahead of the hidden grid. Without a grid, 4 is the end of the layout.
        m_layout->insertWidget(4, placeholder);
        m_placeholder = placeholder;
    }
    m_footerKind.clear();
    QWidget* footer = nullptr;
    // The ring and the retry button exclude each other: loadMore() clears the error as it sets
    // isLoadingMore, so pressing retry swaps the button for the ring.
    if (state.isLoadingMore) {
        m_footerKind = QStringLiteral("ring");
        footer = new QWidget;
        auto* row = new QHBoxLayout(footer);
        row->setContentsMargins(0, 20, 0, 0);
        auto* ring = new AppSpinner;
        ring->setFixedSize(28, 28);
        row->addWidget(ring, 0, Qt::AlignHCenter);
    } else if (state.errorMessage && !state.items.isEmpty()) {
        m_footerKind = QStringLiteral("retry");
        footer = new QWidget;
        auto* row = new QHBoxLayout(footer);
        row->setContentsMargins(0, 18, 0, 0);
        auto* retry = new AppButton(kLoadMoreRetryText, AppButtonVariant::outline, AppButtonSize::small);
        retry->setObjectName(QStringLiteral("workbench-script-inspiration-load-more-retry"));
        connect(retry, &QAbstractButton::clicked, this, [feed] { runInZone(feed->loadMore()); });
        row->addWidget(retry, 0, Qt::AlignHCenter);
    }
    if (footer) {
        footer->setObjectName(QStringLiteral("workbench-script-inspiration-footer"));
        // Added at the end, so it sits below the grid; m_footer remembers it for removal on the
        // next change.
        m_layout->addWidget(footer);
        m_footer = footer;
    }
}

}  // namespace corvane
