/*
 * Shows the inspiration block of the home page: a title row and, below it, a skeleton, an error, a
 * card grid or an empty placeholder. The constructor builds all four bodies once, and setState
 * only switches their visibility and hands the grid its cards. bodyFor maps a feed state to what
 * is shown. The section loads nothing itself: card taps and retries leave as signals, while
 * opening the square and starting a creation go through the callbacks given at construction.
 */
#include "app/shell/home/home_inspiration_section.h"

#include "app/ui/app_theme.h"
#include "app/shell/home/home_preview_grid.h"
#include "app/shell/navigation/shell_icons.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_pressable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The colour goes into the WindowText role, which QLabel uses for its plain text; the rest of the
// label's palette is kept.
QLabel* styledLabel(const QString& text, const AppTextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(style.font());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, style.color);
    label->setPalette(pal);
    return label;
}

// The gold disc behind the placeholder's film glyph.
class GoldDisc : public QWidget {
public:
    // The fixed size matters because the glyph's rectangle in paintEvent is written for it: 36 +
    // 48 + 36 = 120 centres the glyph on both axes.
    explicit GoldDisc(QWidget* parent) : QWidget(parent) { setFixedSize(120, 120); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gold(0, 0, width(), height());
        gold.setColorAt(0, appColor(AppPalette::kLightAccent, 0.32));
        gold.setColorAt(1, appColor(AppPalette::kAccent, 0.12));
        p.setPen(QPen(appColor(AppPalette::kAccent, 0.35), 1));
        p.setBrush(gold);
        // A pen 1 wide is centred on the outline, so the inset of 0.5 keeps the whole stroke
        // inside the widget; the ellipse runs from 0.5 to 119.5.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        paintShellGlyph(p, ShellGlyph::movieCreation, QRectF(36, 36, 48, 48), appColor(AppPalette::kLightAccent));
    }
};

// The short gold bar before the section title.
class TitleBar : public QWidget {
public:
    // The corner radius of 1.5 used below is half this width of 3, which makes the ends fully
    // round.
    explicit TitleBar(QWidget* parent) : QWidget(parent) { setFixedSize(3, 18); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(appColor(AppPalette::kAccent));
        p.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
    }
};

}  // namespace

// An empty onStart leaves out the button and the gap above it, and m_hasStart records which form
// was built. That choice is made once and does not change later.
HomeEmptyWorksPlaceholder::HomeEmptyWorksPlaceholder(std::function<void()> onStart, QWidget* parent)
    : QWidget(parent), m_hasStart(static_cast<bool>(onStart)) {
    setObjectName(QString::fromLatin1(kKey));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 64, 20, 64);
    // The layout's own spacing is zero so that each gap can be set separately: 24 under the disc,
    // 8 under the title and 24 above the button.
    column->setSpacing(0);
    column->addWidget(new GoldDisc(this), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    auto* title = styledLabel(QStringLiteral("还没有作品"),
                              {.size = 18, .weight = 600, .lineHeight = 1.3, .color = appColor(AppPalette::kMainText)}, this);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    auto* hint = styledLabel(QStringLiteral("点击下方按钮，开始你的第一个AI创作"),
                             {.size = 12, .weight = 400, .lineHeight = 1.5, .color = appColor(AppPalette::kMutedText)}, this);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    if (onStart) {
        column->addSpacing(24);
        auto* start = new AppButton(QStringLiteral("开始创作"), AppButtonVariant::primary, AppButtonSize::medium, this);
        start->setObjectName(QString::fromLatin1(kStartKey));
        // The callback is captured by value because the parameter is gone once the constructor
        // returns.
        connect(start, &AppButton::clicked, this, [onStart] { onStart(); });
        column->addWidget(start, 0, Qt::AlignHCenter);
    }
}

HomeInspirationSection::HomeInspirationSection(platform::Clock* clock, std::function<void()> onOpenSquare,
                                               std::function<void()> onStartCreation, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QString::fromLatin1(kKey));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 20, 0);
    header->setSpacing(0);
    header->addWidget(new TitleBar(this));
    header->addSpacing(12);
    header->addWidget(
        styledLabel(QStringLiteral("灵感广场"),
                    {.size = 18, .weight = 700, .lineHeight = 1.3, .color = appColor(AppPalette::kMainText)}, this));
    header->addStretch(1);
    // Without a handler the control for more works is not built, and the stretch before it simply
    // fills the rest of the row.
    if (onOpenSquare) {
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(8, 4, 4, 4);
        row->setSpacing(2);
        row->addWidget(styledLabel(QStringLiteral("更多"),
                                   {.size = 13, .weight = 500, .lineHeight = 1.4, .color = appColor(AppPalette::kMutedText)},
                                   content));
        row->addWidget(new AppIconView(shellIcon(ShellGlyph::chevronRight), 16, appColor(AppPalette::kMutedText), content));
        m_more = new AppPressable(content, this);
        m_more->setObjectName(QString::fromLatin1(kMoreKey));
        m_more->setSemanticLabel(QStringLiteral("查看更多灵感作品"));
        m_more->setBorderRadius(8);
        connect(m_more, &AppPressable::tapped, this, [onOpenSquare] { onOpenSquare(); });
        header->addWidget(m_more);
    }

    m_skeleton = new HomeGridSkeleton(clock, this);
    m_grid = new HomePreviewGrid(this);
    // The grid's signal is connected straight to the section's own, so the page needs to know only
    // the section.
    connect(m_grid, &HomePreviewGrid::cardTapped, this, &HomeInspirationSection::cardTapped);
    // An empty onStartCreation passes through here and gives a placeholder without a start button.
    // This is its last use, so it can be moved.
    m_placeholder = new HomeEmptyWorksPlaceholder(std::move(onStartCreation), this);
    m_error = new AppErrorState(kErrorMessage, QStringLiteral("重试"), [this] { emit retryRequested(); }, this);
    m_error->setObjectName(QString::fromLatin1(kErrorKey));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addSpacing(18);
    // Hidden widgets take no room in a box layout, so the four bodies can share this column. Their
    // order matters when two show at once: the error has to stand above the cards that were kept.
    column->addWidget(m_skeleton);
    column->addWidget(m_error);
    column->addWidget(m_grid);
    column->addWidget(m_placeholder);
    // Applying the loading state now leaves only the skeleton visible; otherwise all four bodies
    // would appear together until the first state arrived.
    setState(HomeFeedState::loading());
}

// Reloading is treated like loaded, so cards stay in place during a retry and the skeleton does
// not return. A failed state with 12 kept cards gives errorAndCards, and with none it gives the
// error alone.
HomeInspirationSection::Body HomeInspirationSection::bodyFor(const HomeFeedState& state) {
    switch (state.kind) {
    case HomeFeedState::Kind::loading:
        return Body::skeleton;
    case HomeFeedState::Kind::loaded:
    case HomeFeedState::Kind::reloading:
        return state.cards.isEmpty() ? Body::empty : Body::cards;
    case HomeFeedState::Kind::failed:
        return state.cards.isEmpty() ? Body::error : Body::errorAndCards;
    }
    // The switch returns for each kind, so this line serves only a value outside the enum.
    return Body::skeleton;
}

void HomeInspirationSection::setState(const HomeFeedState& state) {
    m_body = bodyFor(state);
    // The grid gets the cards even when it is hidden, so it never holds cards from an older state.
    // For example, a loaded state with no cards empties the grid and shows the placeholder.
    m_grid->setCards(state.cards);
    m_skeleton->setVisible(m_body == Body::skeleton);
    m_error->setVisible(m_body == Body::error || m_body == Body::errorAndCards);
    m_grid->setVisible(m_body == Body::cards || m_body == Body::errorAndCards);
    m_placeholder->setVisible(m_body == Body::empty);
}

}  // namespace corvane
