/*
 * Lays out a titled section: a heading label over a rounded card that holds the caller's rows. All
 * of the structure is built once in the constructor, from an outer column with one nested layout
 * for the heading and one for the card. The heading takes its font and colour from the theme at
 * that moment, while the card reads the theme again on each paint.
 */
#include "app/ui/widgets/app_section_card.h"

#include "app/ui/app_theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvane {

namespace {

class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& card = appTheme().card;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), card.radius, card.radius);
        painter.fillPath(path, card.color);
    }
};

}  // namespace

AppSectionCard::AppSectionCard(const QString& title, QList<QWidget*> children, QWidget* parent)
    : QWidget(parent), m_title(title), m_card(new Card(this)) {
    setObjectName(QStringLiteral("app-section-card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("app-section-card-title"));
    // Plain text keeps a title that contains markup characters from being rendered as rich text.
    heading->setTextFormat(Qt::PlainText);
    QFont font = appTheme().text.label.withWeight(700).font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    heading->setFont(font);
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, appTheme().status.accent());
    heading->setPalette(palette);
    // The margins sit on a layout: the app's style sheet resets a label's own contents margins.
    auto* headingRow = new QVBoxLayout;
    headingRow->setContentsMargins(16, 24, 16, 8);
    headingRow->addWidget(heading);
    column->addLayout(headingRow);

    auto* cardRow = new QVBoxLayout;
    cardRow->setContentsMargins(16, 0, 16, 0);
    cardRow->addWidget(m_card);
    column->addLayout(cardRow);
    // The rows go into the card's own layout, which makes the card their parent and so their
    // owner. They stack in list order, and null entries are skipped, so a caller can pass a row
    // that is only sometimes there.
    auto* rows = new QVBoxLayout(m_card);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    for (QWidget* child : children) {
        if (child) rows->addWidget(child);
    }
}

}  // namespace corvane
