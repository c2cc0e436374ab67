/*
 * Frames a picker's body in a rounded panel with an optional title bar, and computes where that
 * panel goes in a given area. The constructor stacks header, divider and scroll area; layoutIn
 * then chooses between compact and regular from the offered width, and setCompact carries the
 * choice to the corners and the scroll bar before margins and size are worked out. The action bar
 * is a separate widget that forwards its two clicks to callbacks.
 */
#include "app/workbench/kit/workbench_picker_dialog.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_scroll_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Excludes the 1 px divider under the header, which preferredHeight adds itself.
constexpr int kHeaderHeight = 72;
constexpr int kActionsHeight = 90;
const QColor kHeaderDividerColor = QColor(0x56, 0x50, 0x45);

class PickerSurface : public QWidget {
public:
    explicit PickerSurface(QWidget* parent) : QWidget(parent) {}
    void setRadius(int radius) {
        m_radius = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half a pixel of inset puts the 1 px border on pixel centres and keeps it inside the
        // widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        painter.fillPath(path, appColor(AppPalette::kSurface));
        painter.setPen(QPen(appTheme().status.border(), 1.0));
        painter.drawPath(path);
    }

private:
    int m_radius = 8;
};

class Line : public QWidget {
public:
    Line(QColor color, QWidget* parent) : QWidget(parent), m_color(color) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

}  // namespace

QString toString(WorkbenchPickerDialogBodyMode mode) {
    return mode == WorkbenchPickerDialogBodyMode::expanded ? QStringLiteral("WorkbenchPickerDialogBodyMode.expanded")
                                                           : QStringLiteral("WorkbenchPickerDialogBodyMode.flexible");
}

WorkbenchPickerDialog::WorkbenchPickerDialog(WorkbenchPickerDialogConfig config, QWidget* parent)
    : AppDialogContent(parent),
      m_config(std::move(config)),
      m_body(m_config.body),
      m_surface(new PickerSurface(this)),
      m_column(new QVBoxLayout(m_surface)),
      m_scroll(new QScrollArea(m_surface)),
      m_bodyHost(new QWidget) {
    // From here m_body is the one reference to the body. It turns null if the body is destroyed,
    // which a raw pointer left in the config would not.
    m_config.body = nullptr;
    setObjectName(QString::fromLatin1(kFrameKey));
    m_surface->setObjectName(QString::fromLatin1(kSurfaceKey));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_surface);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    if (m_config.showHeader) {
        const AppTheme& theme = appTheme();
        m_header = new QWidget(m_surface);
        m_header->setFixedHeight(kHeaderHeight);
        auto* row = new QHBoxLayout(m_header);
        row->setContentsMargins(24, 0, 14, 0);
        auto* title = new QLabel(m_config.title, m_header);
        title->setObjectName(QStringLiteral("workbench-picker-dialog-title"));
        // Shows a title that contains markup characters literally instead of as rich text.
        title->setTextFormat(Qt::PlainText);
        AppTextStyle style{.size = 26, .weight = 800, .lineHeight = 1.3, .color = theme.status.lightText()};
        title->setFont(style.font());
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, style.color);
        title->setPalette(palette);
        row->addWidget(title, 1);
        m_close = new AppIconButton(AppGlyph::close, QStringLiteral("关闭"), m_header);
        m_close->setObjectName(QString::fromLatin1(kCloseKey));
        m_close->setColor(theme.status.lightText());
        connect(m_close, &AppIconButton::clicked, this, [this] { AppDialogRoute::popFrom(this); });
        row->addWidget(m_close);
        m_column->addWidget(m_header);
        m_column->addWidget(new Line(kHeaderDividerColor, m_surface));
    }

    m_scroll->setObjectName(QString::fromLatin1(kBodyScrollKey));
    // The host follows the viewport's width, so the body reflows to fit; with the horizontal bar
    // off, there is no bar for reaching wider content.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* bodyLayout = new QVBoxLayout(m_bodyHost);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    if (m_body) bodyLayout->addWidget(m_body);
    // QScrollArea takes ownership of the host, which was created without a parent. The layout has
    // to be in place before this call for the contents to show.
    m_scroll->setWidget(m_bodyHost);
    applyAppScrollStyle(m_scroll);
    m_column->addWidget(m_scroll, 1);
    // Gives radius and scroll policy a defined state before the first layoutIn; it needs m_scroll
    // and m_surface to exist.
    setCompact(false);
}

// Reads the answer from the policy that setCompact set, so there is no second flag to keep in
// step.
bool WorkbenchPickerDialog::bodyScrolls() const {
    return m_scroll->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void WorkbenchPickerDialog::setCompact(bool compact) {
    m_compact = compact;
    // m_compact must be assigned first, because cornerRadius() reads it. The cast holds since the
    // constructor creates m_surface as a PickerSurface.
    static_cast<PickerSurface*>(m_surface)->setRadius(cornerRadius());
    const bool scrolls = compact && m_config.scrollBodyWhenCompact;
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// Height for the flexible mode: header, divider and body. A body that wraps is asked for its
// height at this width, others for their hint, and the minimum height is the floor. A hint of 300
// with a minimum of 360 gives 72 + 1 + 360 = 433; without a body the header's 73 remain.
int WorkbenchPickerDialog::preferredHeight(int width) const {
    int height = m_header ? kHeaderHeight + 1 : 0;
    if (m_body) {
        const int body = m_body->hasHeightForWidth() ? m_body->heightForWidth(width) : m_body->sizeHint().height();
        height += std::max(body, m_body->minimumHeight());
    }
    return height;
}

QRect WorkbenchPickerDialog::layoutIn(const QRect& area) {
    // Judged by the whole area, before margins are removed. The comparison is strict, so with the
    // default breakpoint 599 is compact and 600 is regular.
    const bool compact = area.width() < m_config.compactBelowWidth;
    if (compact != m_compact || !m_placedOnce) setCompact(compact);
    m_placedOnce = true;
    // Must follow setCompact, since outerMargin() depends on the mode. With the defaults, an area
    // of 1600 × 900 leaves 1520 × 852, and an expanded dialog becomes 1400 × 852 with its corner
    // at (100, 24).
    const QRect available = area.marginsRemoved(outerMargin());
    // Margins larger than the area would give negative sizes; these are raised to 0.
    int width = std::max(available.width(), 0);
    int maxHeight = std::max(available.height(), 0);
    // The maximum sizes do not bind in compact mode: an area of 500 × 800 yields 476 × 776 with
    // the default insets.
    if (!compact) {
        width = std::min(width, m_config.maxWidth);
        maxHeight = std::min(maxHeight, m_config.maxHeight);
    }
    const bool flexible = m_config.bodyMode == WorkbenchPickerDialogBodyMode::flexible;
    // A flexible dialog shrinks to its content but not past the limit; an expanded one takes the
    // full height allowed.
    const int height = flexible ? std::min(preferredHeight(width), maxHeight) : maxHeight;
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(width, height), available);
}

WorkbenchPickerDialogActions::WorkbenchPickerDialogActions(WorkbenchPickerDialogActionsConfig config, QWidget* parent)
    : QWidget(parent),
      m_config(std::move(config)),
      m_cancel(new AppButton(QStringLiteral("取消"), AppButtonVariant::secondary, AppButtonSize::medium, this)),
      m_confirm(new AppButton(QStringLiteral("确定"), AppButtonVariant::primary, AppButtonSize::medium, this)) {
    setObjectName(QString::fromLatin1(kKey));
    setFixedHeight(kActionsHeight);
    m_cancel->setObjectName(QString::fromLatin1(kCancelKey));
    m_confirm->setObjectName(QString::fromLatin1(kConfirmKey));
    for (auto* button : {m_cancel, m_confirm}) button->setFixedSize(128, 40);
    m_cancel->setEnabled(static_cast<bool>(m_config.onCancel));
    m_confirm->setEnabled(static_cast<bool>(m_config.onConfirm));
    connect(m_cancel, &AppButton::clicked, this, [this] {
        // Checked again at the click because cancelButton() exposes the button, so it can be
        // enabled without a callback, and calling an empty std::function throws. The confirm
        // button is handled the same way.
        if (m_config.onCancel) m_config.onCancel();
    });
    connect(m_confirm, &AppButton::clicked, this, [this] {
        if (m_config.onConfirm) m_config.onConfirm();
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(12);
    row->addStretch(1);
    row->addWidget(m_cancel);
    row->addWidget(m_confirm);
}

void WorkbenchPickerDialogActions::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), appColor(AppPalette::kBackground));
    // The dividing line is painted over the top pixel row, so it adds nothing to the fixed height.
    painter.fillRect(QRect(0, 0, width(), 1), appTheme().status.border());
}

}  // namespace corvane
