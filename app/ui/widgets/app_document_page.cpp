/*
 * Builds a static, scrolling text page once, in the constructor: title, two paragraphs and, if
 * there are notes, a tile for each, stacked in one column. The stored content is not read again
 * for display, so a page with other text needs a new widget.
 */
#include "app/ui/widgets/app_document_page.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_list_tile.h"
#include "app/ui/widgets/app_scroll_style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

namespace {

QLabel* paragraph(const QString& text, const AppTextStyle& style) {
    auto* label = new QLabel(text);
    // Plain text keeps Qt from detecting markup, so tags in the text show literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

}  // namespace

AppDocumentPage::AppDocumentPage(AppDocumentPageContent content, QWidget* parent)
    : QScrollArea(parent), m_content(std::move(content)) {
    setObjectName(QStringLiteral("app-document-page"));
    // The page follows the viewport's width, which lets the labels wrap instead of scrolling
    // sideways.
    setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    const auto& text = appTheme().text;
    auto* title = paragraph(m_content.title, text.largeHeading);
    title->setObjectName(QStringLiteral("app-document-page-title"));
    column->addWidget(title);
    column->addSpacing(12);
    column->addWidget(paragraph(m_content.firstParagraph, text.body));
    column->addSpacing(20);
    column->addWidget(paragraph(m_content.secondParagraph, text.body));
    if (!m_content.notes.isEmpty()) {
        column->addSpacing(24);
        for (const QString& note : m_content.notes) {
            column->addWidget(new AppListTile({.icon = AppGlyph::infoOutline, .title = note}));
        }
    }
    // Takes up spare height, so that short pages stay at the top.
    column->addStretch(1);
    setWidget(page);
    applyAppScrollStyle(this);
}

}  // namespace corvane
