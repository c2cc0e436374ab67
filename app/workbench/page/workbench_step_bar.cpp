/*
 * Draws and labels the controls that move between the workbench's steps, as a compact chip strip
 * and as a wide numbered list. State flows in through setHeader: workbenchStepControlState derives
 * one state per step from the page header, and each button enables and repaints itself from it.
 * Clicks flow out through the onSelected callback with the step fixed when the button was made.
 * Neither bar marks a step current on its own, so the highlight moves only when a new header is
 * set. Both bars keep their buttons in arrays filled in the constructor and indexed by step number
 * less one.
 */
#include "app/workbench/page/workbench_step_bar.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/workbench/core/workbench_step_rules.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace corvane {

namespace {

constexpr int kChipHeight = 34;
constexpr int kChipMinWidth = 76;
constexpr int kChipGap = 8;
constexpr int kWideButtonHeight = 32;
constexpr int kWideListPadding = 3;
constexpr qreal kLockedOpacity = 0.38;

// Step numbers start at 1 and array slots at 0, so step 4 lands in slot 3, the last of the four.
std::size_t indexOf(WorkbenchStep step) { return static_cast<std::size_t>(workbenchStepNumber(step) - 1); }

QFont textFont(int size, int weight) { return appTheme().text.body.withSize(size).withWeight(weight).font(); }

}  // namespace

QString wideStepLabel(WorkbenchStep step) {
    switch (step) {
        case WorkbenchStep::script: return QStringLiteral("输入想法");
        case WorkbenchStep::assets: return QStringLiteral("剧本编辑");
        case WorkbenchStep::storyboard: return QStringLiteral("分镜设置");
        case WorkbenchStep::preview: return QStringLiteral("视频预览");
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler that
    // checks switches can point out a step added without a label.
    return {};
}

// The same words name different steps in the two sets: "剧本编辑" is the script step here but the
// assets step in the wide list. The two functions therefore can't be merged or swapped.
QString compactStepLabel(WorkbenchStep step) {
    switch (step) {
        case WorkbenchStep::script: return QStringLiteral("剧本编辑");
        case WorkbenchStep::assets: return QStringLiteral("场景生成");
        case WorkbenchStep::storyboard: return QStringLiteral("分镜设置");
        case WorkbenchStep::preview: return QStringLiteral("视频预览");
    }
    return {};
}

QString compactStepAccessibleLabel(WorkbenchStep step, bool completed, bool locked) {
    QString label = compactStepLabel(step);
    if (completed) label += QStringLiteral("，已完成");
    if (locked) label += QStringLiteral("，不可返回");
    return label;
}

QString wideStepAccessibleLabel(WorkbenchStep step) {
    return QStringLiteral("第") + QString::number(workbenchStepNumber(step)) + QStringLiteral("步 ") +
           wideStepLabel(step);
}

// The three flags are independent, so a step can be current, completed and locked at once. Which
// one wins on screen is settled by the branch order in paintEvent.
WorkbenchStepControlState workbenchStepControlState(const WorkbenchPageHeader& header, WorkbenchStep step) {
    return {.step = step,
            .current = header.currentStep == step,
            .completed = header.completedSteps.contains(step),
            .locked = isStepLockedInBar(header.scriptStepClosed, step)};
}

WorkbenchStepButton::WorkbenchStepButton(Form form, WorkbenchStep step, QWidget* parent)
    : QAbstractButton(parent), m_form(form), m_state{.step = step} {
    installAppAccessibility();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The text is set once here; sizeHint and paintEvent both read it back, so the measured and
    // the drawn label stay the same.
    setText(form == Form::chip ? compactStepLabel(step) : wideStepLabel(step));
    const QString prefix = form == Form::chip ? QStringLiteral("workbench-mobile-step-")
                                              : QStringLiteral("workbench-desktop-step-");
    // The two forms end their names differently: a chip uses the step's member name, a wide button
    // the zero-based index, so step 3 is "workbench-desktop-step-2".
    setObjectName(prefix + (form == Form::chip ? memberName(step) : QString::number(indexOf(step))));
}

void WorkbenchStepButton::setControlState(const WorkbenchStepControlState& state) {
    // An unchanged state costs no repaint. Skipping the first call is harmless too, because a new
    // button starts enabled and its default state is unlocked.
    if (m_state == state) return;
    m_state = state;
    // Disabling also stops keyboard presses and click(), which accessiblePress relies on, so a
    // locked step can't be chosen by those routes either.
    setEnabled(!state.locked);
    update();
}

QString WorkbenchStepButton::accessibleLabel() const {
    return m_form == Form::chip ? compactStepAccessibleLabel(m_state.step, m_state.completed, m_state.locked)
                                : wideStepAccessibleLabel(m_state.step);
}

QSize WorkbenchStepButton::sizeHint() const {
    if (m_form == Form::chip) {
        // Measured in the bold weight even when the chip is not current, so its hint stays put as
        // the highlight moves. The 24 px are padding: a 60 px label asks for 84 px, while a 40 px
        // label is raised to the 76 px minimum.
        const int w = QFontMetrics(textFont(13, 700)).horizontalAdvance(text()) + 24;
        return {std::max(w, kChipMinWidth), kChipHeight};
    }
    // One digit stands for the number column. With a 7 px digit and a 52 px label the width is 7 +
    // 6 + 52 + 28 = 93, where 6 is the gap that paintEvent leaves between them.
    const int number = QFontMetrics(textFont(11, 700)).horizontalAdvance(QStringLiteral("4"));
    const int label = QFontMetrics(textFont(13, m_state.current ? 700 : 500)).horizontalAdvance(text());
    return {number + 6 + label + 28, kWideButtonHeight};
}

void WorkbenchStepButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so the fill, outline and text all fade together.
    if (m_state.locked) p.setOpacity(kLockedOpacity);
    const QColor accent = appColor(AppPalette::kAccent);
    const QColor onAccent = appTheme().scheme.onPrimary;
    // The half-pixel inset centres the 1 px outline on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = m_form == Form::chip ? box.height() / 2 : 6;
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    // Being current outranks being completed. A chip otherwise gets a fill and a border in every
    // state, while a wide button stays bare unless it is hovered and enabled, letting the list's
    // own box show through.
    if (m_state.current) {
        p.fillPath(path, accent);
    } else if (m_form == Form::chip) {
        p.fillPath(path, appColor(AppPalette::kInputFill));
        p.setPen(QPen(m_state.completed ? accent : appColor(AppPalette::kBorder), 1));
        p.drawPath(path);
    } else if (underMouse() && isEnabled()) {
        p.fillPath(path, appColor(AppPalette::kSurfaceHigh));
    }
    // Drawn on the same path after the border, so the focus colour covers a chip's completed or
    // plain outline.
    if (hasFocus()) {
        p.setPen(QPen(appColor(AppPalette::kLightAccent), 1));
        p.drawPath(path);
    }
    QColor foreground = appColor(AppPalette::kMutedText);
    if (m_state.current) {
        foreground = onAccent;
    } else if (m_state.completed && m_form == Form::wide) {
        // Only the wide form shows completion in its text; a completed chip already shows it in
        // its border and keeps the main text colour.
        foreground = accent;
    } else if (m_form == Form::chip) {
        foreground = appColor(AppPalette::kMainText);
    }
    p.setPen(foreground);
    if (m_form == Form::chip) {
        p.setFont(textFont(13, m_state.current ? 700 : 500));
        p.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    const QFont numberFont = textFont(11, 700);
    const QFont labelFont = textFont(13, m_state.current ? 700 : 500);
    const QString number = QString::number(workbenchStepNumber(m_state.step));
    const int numberWidth = QFontMetrics(numberFont).horizontalAdvance(number);
    const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(text());
    // Centres number, gap and label as one group. In a 100 px button with a 7 px number and a 52
    // px label, x is (100 - 7 - 6 - 52) / 2 = 17 and the label starts at 30.
    int x = (width() - numberWidth - 6 - labelWidth) / 2;
    p.setFont(numberFont);
    p.drawText(QRect(x, 0, numberWidth, height()), Qt::AlignCenter, number);
    x += numberWidth + 6;
    p.setFont(labelFont);
    // The spare pixel gives the last glyph room if its advance was rounded down.
    p.drawText(QRect(x, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

WorkbenchCompactStepStrip::WorkbenchCompactStepStrip(std::function<void(WorkbenchStep)> onSelected, QWidget* parent)
    : QWidget(parent), m_onSelected(std::move(onSelected)), m_scroll(new QScrollArea(this)) {
    setObjectName(QString::fromLatin1(kKey));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kChipGap);
    for (const WorkbenchStep step : kWorkbenchSteps) {
        auto* chip = new WorkbenchStepButton(WorkbenchStepButton::Form::chip, step, row);
        connect(chip, &QAbstractButton::clicked, this, [this, step] {
            if (m_onSelected) m_onSelected(step);
        });
        layout->addWidget(chip, 1);
        m_chips[indexOf(step)] = chip;
    }
    // Four chips of 76 px and three gaps of 8 px make 328 px. A narrower viewport scrolls the row
    // instead of squeezing it; a wider one shares the extra space equally through the stretch
    // factors.
    row->setMinimumWidth(4 * kChipMinWidth + 3 * kChipGap);
    // QScrollArea takes ownership of the row, and its layout has to be in place before this call
    // for the row to be shown properly.
    m_scroll->setWidget(row);
    outer->addWidget(m_scroll);
    setFixedHeight(kChipHeight);
}

void WorkbenchCompactStepStrip::setHeader(const WorkbenchPageHeader& header) {
    for (const WorkbenchStep step : kWorkbenchSteps) chip(step)->setControlState(workbenchStepControlState(header, step));
}

WorkbenchStepButton* WorkbenchCompactStepStrip::chip(WorkbenchStep step) const { return m_chips[indexOf(step)]; }

WorkbenchWideStepList::WorkbenchWideStepList(std::function<void(WorkbenchStep)> onSelected, QWidget* parent)
    : QWidget(parent), m_onSelected(std::move(onSelected)) {
    setObjectName(QString::fromLatin1(kKey));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kWideListPadding, kWideListPadding, kWideListPadding, kWideListPadding);
    layout->setSpacing(2);
    for (const WorkbenchStep step : kWorkbenchSteps) {
        auto* button = new WorkbenchStepButton(WorkbenchStepButton::Form::wide, step, this);
        connect(button, &QAbstractButton::clicked, this, [this, button, step] {
            // Reads the state at the moment of the click, so the check follows the latest
            // setHeader rather than the state at construction.
            if (button->controlState().current) return;
            if (m_onSelected) m_onSelected(step);
        });
        layout->addWidget(button);
        m_buttons[indexOf(step)] = button;
    }
    // The list may not grow wider than its hint, and its height stays at the hint: 32 px buttons
    // plus 3 px of padding above and below, 38 px.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void WorkbenchWideStepList::setHeader(const WorkbenchPageHeader& header) {
    for (const WorkbenchStep step : kWorkbenchSteps) {
        button(step)->setControlState(workbenchStepControlState(header, step));
    }
    updateGeometry();
}

WorkbenchStepButton* WorkbenchWideStepList::button(WorkbenchStep step) const { return m_buttons[indexOf(step)]; }

void WorkbenchWideStepList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    p.fillPath(path, appColor(AppPalette::kSurface));
    p.setPen(QPen(appColor(AppPalette::kBorder), 1));
    p.drawPath(path);
}

}  // namespace corvane
