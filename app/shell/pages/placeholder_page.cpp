/*
 * Shows one centred title on the app's background colour and keeps the text in the label alone, so
 * title() reads it back from there.
 */
#include "app/shell/pages/placeholder_page.h"

#include "app/ui/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

PlaceholderPage::PlaceholderPage(const QString& title, const QString& key, QWidget* parent) : QWidget(parent) {
    setObjectName(key);
    // A child widget paints its own Window colour only with this on; without it the parent's
    // background would show through and the colour set below would not be seen.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, appColor(AppPalette::kBackground));
    setPalette(pal);

    m_title = new QLabel(title, this);
    m_title->setObjectName(QString::fromLatin1(kTitleObjectName));
    const AppTextStyle style = appTheme().text.largeHeading.withColor(appColor(AppPalette::kMainText));
    m_title->setFont(style.font());
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, style.color);
    m_title->setPalette(titlePalette);
    m_title->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(m_title, 0, Qt::AlignCenter);
}

QString PlaceholderPage::title() const { return m_title->text(); }

}  // namespace corvane
