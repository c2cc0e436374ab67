/*
 * Builds a static screen: a header, an icon, the same notice as body text and a button that leads
 * home. Everything is set up in the constructor and no state is kept; the one thing that happens
 * later is the click, which asks the router for "/".
 */
#include "app/shell/pages/feature_unavailable_page.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_icon.h"
#include "platform/router.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

namespace {

const QString kNotice = QStringLiteral("功能暂不可用");

// The fixed size keeps the layout from stretching the glyph. Its colour is looked up at each
// paint, while the labels get theirs once, at construction.
class InfoIcon : public QWidget {
public:
    explicit InfoIcon(QWidget* parent) : QWidget(parent) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintGlyph(painter, AppGlyph::infoOutline, rect(), appColor(AppPalette::kMutedText));
    }
};

// The colour goes into WindowText, the role a QLabel draws plain text with.
QLabel* styledLabel(const QString& text, const AppTextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(style.font());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, style.color);
    label->setPalette(pal);
    return label;
}

}  // namespace

FeatureUnavailablePage::FeatureUnavailablePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kKey));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, appColor(AppPalette::kBackground));
    setPalette(pal);

    const auto& text = appTheme().text;
    auto* header = styledLabel(kNotice, text.heading.withColor(appColor(AppPalette::kMainText)), this);
    header->setObjectName(QStringLiteral("feature-unavailable-header"));
    auto* notice = styledLabel(kNotice, text.body.withColor(appColor(AppPalette::kMainText)), this);
    notice->setObjectName(QStringLiteral("feature-unavailable-text"));
    notice->setAlignment(Qt::AlignCenter);

    auto* home = new AppButton(QStringLiteral("返回首页"), AppButtonVariant::primary, AppButtonSize::medium, this);
    home->setObjectName(QString::fromLatin1(kHomeButtonKey));
    connect(home, &AppButton::clicked, this, [this] {
        // Looked up on the click, since the page may not be inside a router yet while it is being
        // constructed. Without a router the click does nothing.
        if (auto* router = platform::Router::of(this)) router->go(QStringLiteral("/"));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(0);
    layout->addWidget(header);
    // This stretch and the one at the end have equal weight, so the group between them is centred
    // in the space under the header.
    layout->addStretch(1);
    layout->addWidget(new InfoIcon(this), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(notice, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(home, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

}  // namespace corvane
