/*
 * Builds the dialog that takes a title and a description for a new scene, character or prop and
 * hands them to the caller's submit function. layoutIn picks the narrow or the wide layout, and
 * build replaces the whole widget tree when that choice changes. What has to outlive a rebuild is
 * kept in the dialog: the two text controllers, the error and the submitting flag. submit changes
 * the error and the flag, then calls refresh to bring the present widgets into line. A shared
 * alive flag tells submit after its wait whether the dialog still exists.
 */
#include "app/workbench/assets/screens/asset_create_dialog.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_elided_label.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_input.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/workbench/kit/workbench_icons.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

// An absent id and an id of 0 or below both fail.
bool positive(const std::optional<std::int64_t>& value) { return value && *value > 0; }

// One pixel is fixed across the line; its length is left to the layout.
QWidget* divider(bool vertical) {
    auto* line = new QWidget;
    line->setStyleSheet(QStringLiteral("background: #3C372E;"));
    if (vertical) line->setFixedWidth(1);
    else line->setFixedHeight(1);
    return line;
}

// The reference box the dialog shows but does not offer: drawn faded and answering no tap.
class InertReferenceBox : public QWidget {
public:
    InertReferenceBox() {
        setObjectName(QStringLiteral("asset-upload-reference-box"));
        setFixedSize(108, 108);
        setToolTip(QStringLiteral("添加参考图片"));
        // The effect fades the whole box, with its border, icon and text, so paintEvent can draw
        // in the normal colours.
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.45);
        setGraphicsEffect(effect);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(appColor(AppPalette::kBorder), 1, Qt::DashLine));
        painter.setBrush(appColor(AppPalette::kInputFill));
        // The 1 pixel pen is centred on its path, so half a pixel of inset keeps the border inside
        // the box: the path runs from 0.5 to 107.5 and the stroke covers 0 to 108.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        // The 24 pixel icon starts at 108 / 2 - 12 = 42, which centres it, and ends at y = 50,
        // above the text band that begins at 60.
        AppIcon(AppGlyph::add).paint(painter, QRectF(width() / 2.0 - 12, 26, 24, 24), appColor(AppPalette::kMutedText));
        painter.setPen(appColor(AppPalette::kMutedText));
        QFont font = painter.font();
        font.setPixelSize(12);
        painter.setFont(font);
        painter.drawText(QRectF(0, 60, width(), 24), Qt::AlignCenter, QStringLiteral("添加参考图片"));
    }
};

// Runs the submit from a tap; the failure has been reported by the command already.
QCoro::Task<void> submitFromTap(QPointer<AssetCreateDialog> dialog) {
    // The dialog is checked here, before submit runs; what happens if it goes away during the wait
    // is handled inside submit.
    if (!dialog) co_return;
    try {
        QCoro::Task<void> running = dialog->submit();
        co_await std::move(running);
    } catch (...) {
    }
}

}  // namespace

QString assetCreateKindWord(WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::scene: return QStringLiteral("场景");
        case WorkbenchAssetKind::character: return QStringLiteral("角色");
        case WorkbenchAssetKind::prop: return QStringLiteral("道具");
    }
    return {};
}

// A title of blanks counts as missing: with 3 scenes it gives "未命名短剧，共 3 个场景".
QString assetCreateDialogTitle(const QString& projectTitle, int count, WorkbenchAssetKind kind) {
    const QString title = projectTitle.trimmed();
    return (title.isEmpty() ? QStringLiteral("未命名短剧") : title) + QStringLiteral("，共 ") + QString::number(count) +
           QStringLiteral(" 个") + assetCreateKindWord(kind);
}

QString assetCreateSubmitLabel(WorkbenchAssetKind kind, bool submitting) {
    return submitting ? QStringLiteral("新增并生成中...")
                      : QStringLiteral("新增") + assetCreateKindWord(kind) + QStringLiteral("并生成主图");
}

// The three ids must be present and above 0, and no submit may be running. An empty title does not
// disable the button; submit answers it with an error text.
bool assetCreateSubmitEnabled(const AssetCreateDialogInput& input, bool submitting) {
    return !submitting && positive(input.projectId) && positive(input.scriptCopyId) && positive(input.scriptVersion);
}

// The text controllers are children of the dialog, not of the content widget, so typed text
// outlives the rebuilds. The wide layout is built first, and layoutIn replaces it if the area
// turns out to be narrow.
AssetCreateDialog::AssetCreateDialog(AssetCreateDialogInput input, AssetCreateSubmit submit, QWidget* parent)
    : AppDialogContent(parent),
      m_input(std::move(input)),
      m_submit(std::move(submit)),
      m_title(new AppTextController({}, this)),
      m_description(new AppTextController({}, this)) {
    setObjectName(QStringLiteral("asset-create-dialog"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, appColor(AppPalette::kSurface));
    setPalette(pal);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    build(false);
}

// A waiting submit holds its own pointer to this flag and reads it after the wait, when the
// members can no longer be touched.
AssetCreateDialog::~AssetCreateDialog() { *m_alive = false; }

// A narrow area is filled whole. Otherwise at least 24 pixels stay free on each side: in a wide
// area of 1600 by 900 the width is min(1400, 1552) = 1400 and the height 852, placed 100 from the
// left and 24 from the top.
QRect AssetCreateDialog::layoutIn(const QRect& area) {
    const bool narrow = area.width() < kNarrowBelow;
    // Rebuilding only when the mode changes keeps the widgets, and with them focus and scroll
    // position, through other resizes.
    if (m_narrow != narrow) build(narrow);
    if (narrow) return area;
    const int width = std::min(1400, area.width() - 48);
    const int height = std::min({936, 1000, area.height() - 48});
    return QRect(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height);
}

QWidget* AssetCreateDialog::header(int height) {
    auto* bar = new QWidget;
    bar->setFixedHeight(height);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    auto* back = new AppIconButton(AppIcon(workbenchIcon(WorkbenchGlyph::arrowBack)), QStringLiteral("返回"));
    back->setObjectName(QStringLiteral("asset-upload-back"));
    auto* close = new AppIconButton(AppIcon(AppGlyph::close), QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("asset-upload-close"));
    // Both buttons do the same: they take the dialog off its route. Neither stops a submit that is
    // already running.
    for (auto* button : {back, close})
        connect(button, &QAbstractButton::clicked, this, [this] { AppDialogRoute::popFrom(this); });
    auto* title = new AppElidedLabel(assetCreateDialogTitle(m_input.projectTitle, m_input.count, m_input.kind),
                                     AppTextStyle{.size = 16, .weight = 800, .color = appColor(AppPalette::kMainText)}, 2);
    title->setObjectName(QStringLiteral("asset-upload-title"));
    row->addWidget(back);
    row->addWidget(title, 1);
    row->addWidget(close);
    return bar;
}

QWidget* AssetCreateDialog::formFields() {
    const QString word = assetCreateKindWord(m_input.kind);
    auto* fields = new QWidget;
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // The new input is bound to the existing controller, so it shows what was typed before a
    // rebuild.
    auto* title = new AppInput({.controller = m_title,
                                .hint = QStringLiteral("请输入") + word + QStringLiteral("标题"),
                                .maxLength = kTitleLimit,
                                .textStyle = AppTextStyle{.size = 18, .weight = 800, .color = appColor(AppPalette::kMainText)},
                                .size = AppInputSize::medium,
                                .variant = AppInputVariant::embedded});
    title->setObjectName(QStringLiteral("asset-upload-title-input"));
    column->addWidget(title);
    column->addWidget(new InertReferenceBox);
    auto* description = new AppTextArea({.controller = m_description,
                                         .hint = QStringLiteral("请输入") + word + QStringLiteral("描述"),
                                         .maxLength = kDescriptionLimit,
                                         .variant = AppInputVariant::embedded,
                                         .minLines = 8,
                                         .maxLines = 16});
    description->setObjectName(QStringLiteral("asset-upload-description-input"));
    column->addWidget(description);
    // The label is made even without an error, hidden, so that refresh can fill it later; an error
    // already set shows again after a rebuild.
    m_errorLabel = appLabel(m_error.value_or(QString()), AppTextStyle{.size = 13, .color = appColor(AppPalette::kError)});
    m_errorLabel->setObjectName(QStringLiteral("asset-upload-error-text"));
    m_errorLabel->setVisible(m_error.has_value());
    column->addWidget(m_errorLabel);
    return fields;
}

// Text and enabled state come from m_submitting, so a button made by a rebuild during a submit
// starts out disabled with the progress text.
QWidget* AssetCreateDialog::submitButton() {
    m_submitButton = new AppButton(assetCreateSubmitLabel(m_input.kind, m_submitting), AppButtonVariant::primary,
                                   AppButtonSize::medium);
    m_submitButton->setObjectName(QStringLiteral("asset-upload-submit"));
    m_submitButton->setEnabled(assetCreateSubmitEnabled(m_input, m_submitting));
    // The started task outlives the click handler, so it gets a guarded pointer instead of a plain
    // one.
    connect(m_submitButton, &QAbstractButton::clicked, this,
            [this] { submitFromTap(QPointer<AssetCreateDialog>(this)); });
    return m_submitButton;
}

// Each layout has to call formFields and submitButton once, since these point m_errorLabel and
// m_submitButton at the new widgets. Without that, refresh would write to widgets deleted with the
// old content.
void AssetCreateDialog::build(bool narrow) {
    m_narrow = narrow;
    // Deleting the old content deletes its children and takes it out of the dialog's layout, which
    // therefore holds one content widget at a time.
    delete m_content;
    m_content = new QWidget;
    layout()->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString word = assetCreateKindWord(m_input.kind);
    if (narrow) {
        m_content->setObjectName(QStringLiteral("asset-upload-mobile-layout"));
        column->addWidget(header(60));
        column->addWidget(divider(false));
        auto* inner = new QWidget;
        auto* innerColumn = new QVBoxLayout(inner);
        innerColumn->setContentsMargins(16, 16, 16, 16);
        innerColumn->addWidget(formFields());
        innerColumn->addStretch();
        // The form alone scrolls and takes the spare height; the header and the footer with the
        // submit button stay in view.
        column->addWidget(appVerticalScrollArea(inner), 1);
        auto* footer = new QWidget;
        footer->setObjectName(QStringLiteral("asset-upload-mobile-footer"));
        auto* footerRow = new QHBoxLayout(footer);
        footerRow->setContentsMargins(16, 10, 16, 14);
        auto* button = submitButton();
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        footerRow->addWidget(button);
        column->addWidget(footer);
        return;
    }
    m_content->setObjectName(QStringLiteral("asset-upload-dialog"));
    column->addWidget(header(68));
    column->addWidget(divider(false));
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto* left = new QWidget;
    left->setObjectName(QStringLiteral("asset-upload-form-column"));
    // The form keeps 700 pixels and the right column takes the rest: in a dialog 1400 wide that is
    // 1400 - 700 - 1 = 699 beside the divider.
    left->setFixedWidth(700);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(24, 20, 24, 20);
    leftColumn->addWidget(formFields());
    // The stretch pushes the button to the foot of the column, and the left alignment keeps it at
    // its own width, unlike the narrow layout, where it fills the row.
    leftColumn->addStretch();
    leftColumn->addWidget(submitButton(), 0, Qt::AlignLeft);
    body->addWidget(left);
    body->addWidget(divider(true));
    auto* right = new QWidget;
    right->setObjectName(QStringLiteral("asset-upload-history"));
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(20, 20, 20, 20);
    rightColumn->addWidget(appLabel(QStringLiteral("历史记录"),
                                    AppTextStyle{.size = 15, .weight = 800, .color = appColor(AppPalette::kMainText)}));
    // Together with the equal stretch at the end, this centres the icon and the text in the height
    // below the heading.
    rightColumn->addStretch();
    rightColumn->addWidget(new AppIconView(AppIcon(workbenchIcon(WorkbenchGlyph::inventory)), 56,
                                           appColor(AppPalette::kMutedText)),
                           0, Qt::AlignHCenter);
    auto* empty = appLabel(QStringLiteral("请在左侧生成素材或在右侧栏中上传素材"),
                           AppTextStyle{.size = 13, .color = appColor(AppPalette::kMutedText)});
    empty->setObjectName(QStringLiteral("asset-upload-history-empty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    rightColumn->addWidget(empty);
    rightColumn->addStretch();
    body->addWidget(right, 1);
    // The body takes the height the fixed parts leave: at 936 that is 936 - 68 - 1 - 1 - 96 = 770.
    column->addLayout(body, 1);
    column->addWidget(divider(false));
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("asset-upload-bottom-strip"));
    strip->setFixedHeight(96);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(24, 12, 24, 12);
    stripRow->setSpacing(10);
    stripRow->addWidget(new AppIconView(AppIcon(workbenchIcon(WorkbenchGlyph::imageNotAvailable)), 28,
                                        appColor(AppPalette::kMutedText)));
    auto* texts = new QVBoxLayout;
    texts->addWidget(new AppElidedLabel(QStringLiteral("无图") + word,
                                        AppTextStyle{.size = 13, .weight = 700, .color = appColor(AppPalette::kMainText)}, 2));
    texts->addWidget(appLabel(QStringLiteral("无图"), AppTextStyle{.size = 11, .color = appColor(AppPalette::kMutedText)}));
    stripRow->addLayout(texts);
    stripRow->addStretch();
    column->addWidget(strip);
}

// Updates the present widgets in place instead of rebuilding, which leaves the inputs and their
// focus alone. It copies from m_error and m_submitting, so these have to be set before the call.
void AssetCreateDialog::refresh() {
    if (m_errorLabel) {
        m_errorLabel->setText(m_error.value_or(QString()));
        m_errorLabel->setVisible(m_error.has_value());
    }
    if (m_submitButton) {
        m_submitButton->setText(assetCreateSubmitLabel(m_input.kind, m_submitting));
        m_submitButton->setEnabled(assetCreateSubmitEnabled(m_input, m_submitting));
    }
}

QCoro::Task<void> AssetCreateDialog::submit() {
    // The flag is set below before the first wait, so a second tap during a running submit returns
    // here and sends nothing.
    if (m_submitting) co_return;
    const QString title = m_title->text().trimmed();
    const QString description = m_description->text().trimmed();
    // Only the title is required; an empty description is passed on. The error stays until a later
    // submit gets past this check.
    if (title.isEmpty()) {
        m_error = QStringLiteral("请输入") + assetCreateKindWord(m_input.kind) + QStringLiteral("标题");
        refresh();
        co_return;
    }
    m_submitting = true;
    m_error.reset();
    refresh();
    const std::shared_ptr<bool> alive = m_alive;
    // The function is copied as well: a coroutine lambda keeps its captures in the function
    // object, and m_submit would be destroyed with the dialog while that coroutine still runs.
    AssetCreateSubmit submit = m_submit;
    std::exception_ptr failure;
    try {
        // An empty submit function skips the call and ends like a submit that succeeded.
        if (submit) {
            QCoro::Task<void> running = submit(this, title, description, std::nullopt);
            co_await std::move(running);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The caller usually closed the dialog already; a gone dialog changes no more.
    if (*alive) {
        m_submitting = false;
        refresh();
    }
    // Thrown again only after the flag is reset, so a dialog that is still open can submit once
    // more. submitFromTap ends the exception; a direct caller of submit has to handle it.
    if (failure) std::rethrow_exception(failure);
}

AssetCreateDialog* showAssetCreateDialog(QWidget* context, AssetCreateDialogInput input, AssetCreateSubmit submit) {
    auto* dialog = new AssetCreateDialog(std::move(input), std::move(submit));
    // The guard makes the result null if the dialog was destroyed before push returned, so the
    // caller gets no dangling pointer.
    QPointer<AssetCreateDialog> guard(dialog);
    if (!AppDialogRoute::push(context, dialog, {.barrierColor = QColor(0, 0, 0, 209)})) return nullptr;
    return guard.data();
}

}  // namespace corvane
