/*
 * Draws and lays out the home page's two start buttons and runs the road behind the first of them.
 * A button paints itself from a hover value that a tween moves between 0 and 1, and each change of
 * that value asks for a repaint. The container chooses a compact row, a wide row or two stacked
 * runs from its width. heightForWidth and place must make the same choice, or the buttons would be
 * cut off or leave a gap. Clicks go out as signals, so the coroutine at the end has to be started
 * by their receiver.
 */
#include "app/shell/home/home_start_actions.h"

#include "app/ui/app_theme.h"
#include "app/shell/navigation/shell_icons.h"
#include "app/shell/navigation/workbench_entry.h"
#include "app/shell/routes_login_gate.h"
#include "app/ui/widgets/app_tween.h"
#include "platform/router.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace corvane {

namespace {

constexpr int kIconSize = 22;
constexpr int kIconGap = 18;
constexpr int kCompactGap = 12;
constexpr int kWideGap = 28;
constexpr int kRunGap = 14;

AppTextStyle startLabelStyle() {
    return {.size = 16, .weight = 700, .lineHeight = 1.3, .color = appColor(AppPalette::kAccent)};
}

}  // namespace

HomeStartButton::HomeStartButton(const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_hover(new AppTween(0.0, AppMotion::kButtonStateMs, this)) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The empty qOverload picks the update() without arguments among QWidget's overloads;
    // paintEvent then reads the new value through hoverAmount.
    connect(m_hover, &AppTween::valueChanged, this, qOverload<>(&QWidget::update));
}

qreal HomeStartButton::hoverAmount() const { return m_hover->as<qreal>(); }

void HomeStartButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor gold = appColor(AppPalette::kAccent);
    // A 1 pixel pen is centred on its path, so the half pixel inset keeps the whole stroke inside
    // the widget: at 220 wide the path runs from 0.5 to 219.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(gold, 1));
    p.setBrush(appColor(AppPalette::kAccent, 0.12 * hoverAmount()));
    p.drawRoundedRect(box, 8, 8);

    const auto style = startLabelStyle();
    const QFont font = style.font();
    const qreal labelWidth = QFontMetricsF(font).horizontalAdvance(text());
    const qreal contentWidth = kIconSize + kIconGap + labelWidth;
    // Icon, gap and label are centred as one block. A label 64 wide gives 22 + 18 + 64 = 104, so
    // in a 220 wide button the icon starts at 58.
    const qreal left = (width() - contentWidth) / 2;
    paintShellGlyph(p, ShellGlyph::addCircle, QRectF(left, (height() - kIconSize) / 2.0, kIconSize, kIconSize), gold);
    p.setFont(font);
    p.setPen(gold);
    p.drawText(QRectF(left + kIconSize + kIconGap, 0, labelWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void HomeStartButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hover->animateTo(1.0);
}

void HomeStartButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hover->animateTo(0.0);
}

HomeStartActions::HomeStartActions(QWidget* parent)
    : QWidget(parent),
      m_start(new HomeStartButton(QStringLiteral("开始创作"), this)),
      m_upload(new HomeStartButton(QStringLiteral("上传剧本"), this)) {
    setObjectName(QStringLiteral("home-start-actions"));
    m_start->setObjectName(QString::fromLatin1(kStartCreationKey));
    m_upload->setObjectName(QString::fromLatin1(kUploadScriptKey));
    connect(m_start, &QAbstractButton::clicked, this, &HomeStartActions::startCreationRequested);
    connect(m_upload, &QAbstractButton::clicked, this, &HomeStartActions::uploadScriptRequested);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HomeStartActions::setCompact(std::optional<bool> compact) {
    // Unset and false compare as different, so going from "decide by width" to "forced wide" still
    // lays out again.
    if (compact == m_compact) return;
    m_compact = compact;
    updateGeometry();
    // A changed mode need not change the widget's size, and then no resizeEvent comes, so the
    // buttons are placed here too.
    place();
}

bool HomeStartActions::compactAt(int width) const { return m_compact.value_or(width < AppBreakpoints::kDesktop); }

bool HomeStartActions::isCompact() const { return compactAt(width()); }

int HomeStartActions::heightForWidth(int width) const {
    if (compactAt(width)) return HomeStartButton::kHeight;
    // Two buttons and their gap need 2 * 220 + 28 = 468. At 468 the height is 56; at 467 it is 2 *
    // 56 + 14 = 126.
    const bool oneRun = 2 * HomeStartButton::kWideWidth + kWideGap <= width;
    return oneRun ? HomeStartButton::kHeight : 2 * HomeStartButton::kHeight + kRunGap;
}

QSize HomeStartActions::sizeHint() const { return {2 * HomeStartButton::kWideWidth + kWideGap, heightForWidth(width())}; }

void HomeStartActions::resizeEvent(QResizeEvent*) { place(); }

void HomeStartActions::place() {
    const int w = width();
    const int h = HomeStartButton::kHeight;
    if (compactAt(w)) {
        // The odd pixel goes to the gap: a width of 361 gives halves of 174 and a second button at
        // 187, 13 after the first. The lower bound of 0 keeps widths under 12 from giving negative
        // sizes.
        const int half = std::max(0, (w - kCompactGap) / 2);
        m_start->setGeometry(0, 0, half, h);
        m_upload->setGeometry(w - half, 0, half, h);
        return;
    }
    const int wide = HomeStartButton::kWideWidth;
    if (2 * wide + kWideGap <= w) {
        const int left = (w - 2 * wide - kWideGap) / 2;
        m_start->setGeometry(left, 0, wide, h);
        m_upload->setGeometry(left + wide + kWideGap, 0, wide, h);
    } else {
        const int left = (w - wide) / 2;
        m_start->setGeometry(left, 0, wide, h);
        m_upload->setGeometry(left, h + kRunGap, wide, h);
    }
}

QCoro::Task<void> startCreationFromHome(QWidget* page, platform::ProviderRef ref) {
    QPointer<QWidget> mounted(page);
    auto start = [mounted, ref]() -> QCoro::Task<void> {
        const QString userId = requireWorkbenchUserId(ref);
        const auto hooks = ref.read(workbenchEntryHooksProvider);
        const auto toast = ref.read(shellToastPresenterProvider);
        const auto entry = co_await hooks->startNewEntry(userId);
        // The page can be destroyed while the entry is being started; the QPointer is then null
        // and no workbench is opened.
        if (!mounted) co_return;
        if (auto* router = platform::Router::of(mounted)) openWorkbenchEntry(mounted, *router, *toast, entry, true);
    };
    co_await ensureSignedInThen(page, ref, start);
}

}  // namespace corvane
