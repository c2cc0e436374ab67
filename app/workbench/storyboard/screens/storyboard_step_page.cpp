/*
 * Shows the storyboard step in one of two workspaces, picked by the page's width on each resize. A
 * workspace is built the first time its width comes up and then stays a child of the page.
 * Crossing the limit later only hides one and shows the other.
 */
#include "app/workbench/storyboard/screens/storyboard_step_page.h"

#include "app/workbench/storyboard/screens/storyboard_mobile_layout.h"
#include "app/workbench/storyboard/screens/storyboard_wide_layout.h"

namespace corvane {

StoryboardStepPage::StoryboardStepPage(StoryboardStepView view, StoryboardStepActions actions,
                                       StoryboardCardMedia media, QWidget* parent)
    : QWidget(parent), m_view(std::move(view)), m_actions(std::move(actions)), m_media(std::move(media)) {
    setObjectName(QStringLiteral("workbench-storyboard-page"));
}

void StoryboardStepPage::setView(StoryboardStepView view) {
    if (view == m_view) return;
    m_view = std::move(view);
    // The hidden workspace is updated too, since choose() shows it again without handing it the
    // view.
    if (m_wide) m_wide->setView(m_view);
    if (m_mobile) m_mobile->setView(m_view);
}

void StoryboardStepPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    choose();
}

void StoryboardStepPage::choose() {
    const bool wide = isWide();
    if (wide && !m_wide) m_wide = new StoryboardWideLayout(m_view, m_actions, m_media, this);
    if (!wide && !m_mobile) m_mobile = new StoryboardMobileLayout(m_view, m_actions, m_media, this);
    QWidget* shown = wide ? static_cast<QWidget*>(m_wide) : m_mobile;
    QWidget* other = wide ? static_cast<QWidget*>(m_mobile) : m_wide;
    if (other) other->hide();
    shown->setGeometry(rect());
    shown->show();
}

}  // namespace corvane
