/*
 * Shows the generation settings of the storyboard step in a sheet along the bottom of the window.
 * The sheet is filled from a copy of the page state taken on opening: a title row with a close
 * button, a divider, then the style settings body. Choices go out at once through callbacks to the
 * page's video settings, the style picker or the custom style dialog. Saving and closing do the
 * same thing, which is to pop the sheet's route. Because the page and widgets may disappear while
 * the sheet is open, the callbacks hold them through weak or guarded pointers.
 */
#include "app/workbench/page/workbench_storyboard_settings_sheet.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/workbench/assets/style_providers.h"
#include "app/workbench/assets/style_settings_sheet.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/page/workbench_settings_bindings.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr double kSheetHeightShare = 0.82;

QLabel* sheetText(const QString& text, QRgb color, int size, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                             .arg(appColor(color).name())
                             .arg(size)
                             .arg(weight));
    return label;
}

// Sits along the window's bottom at 82 % of its height, its top corners rounded.
class SettingsSheet final : public AppDialogContent {
public:
    using AppDialogContent::AppDialogContent;

    QRect layoutIn(const QRect& area) override {
        // The cast drops the fraction, and bottom() is the last row inside a QRect, so 1 is added
        // to reach the edge. An area 801 px high from row 0 gives a height of 656 and a top of 801
        // - 656 = 145, ending on row 800.
        const int height = static_cast<int>(area.height() * kSheetHeightShare);
        return {area.left(), area.bottom() + 1 - height, area.width(), height};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The shape runs 24 px past the lower edge, so its bottom corners are cut off by the
        // widget and only the top ones look rounded.
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 24), 24, 24);
        painter.fillPath(path, appColor(AppPalette::kBackground));
        // A 36 by 4 px bar centred near the top; at a width of 400 it spans 182 to 218. It ends at
        // 12 px, within the 20 px top margin of the column.
        painter.fillRect(QRectF(width() / 2.0 - 18, 8, 36, 4), appColor(AppPalette::kOutlineStrong));
    }
};

}  // namespace

QWidget* showStoryboardSettingsSheet(QWidget* context, platform::ProviderRef ref, std::weak_ptr<WorkbenchController> page) {
    const auto alive = page.lock();
    // Nothing is built without a context or a live page, so callers must expect null.
    if (!context || !alive || alive->isDisposed()) return nullptr;
    const WorkbenchState state = alive->currentState();
    auto* sheet = new SettingsSheet;
    sheet->setObjectName(QStringLiteral("storyboard-mobile-settings-sheet"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 20, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(sheet);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 4, 8, 12);
    auto* titles = new QVBoxLayout;
    titles->addWidget(sheetText(QStringLiteral("分镜生成设置"), AppPalette::kMainText, 20, 800, header));
    titles->addWidget(sheetText(QStringLiteral("修改只影响后续生成"), AppPalette::kMutedText, 12, 400, header));
    headerRow->addLayout(titles, 1);
    auto* close = new AppIconButton(AppGlyph::close, QStringLiteral("关闭"), header);
    close->setObjectName(QStringLiteral("storyboard-mobile-settings-close"));
    headerRow->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(header);
    auto* divider = new QWidget(sheet);
    divider->setFixedHeight(1);
    // Asks Qt to paint the style sheet's background on this bare widget, which is all the divider
    // consists of.
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(appColor(AppPalette::kBorder).name()));
    column->addWidget(divider);

    // Becomes null when the sheet is destroyed, so closing it a second time does nothing.
    QPointer<QWidget> shown(sheet);
    const auto closeSheet = [shown] {
        if (shown) AppDialogRoute::popFrom(shown);
    };
    QObject::connect(close, &QAbstractButton::clicked, sheet, closeSheet);
    const WorkbenchSettingsChoices choices = workbenchSettingsChoices(ref, page, QPointer<QWidget>(context));
    const auto settings = state.generationSettings;
    const auto openPicker = workbenchStylePickerOpener(ref, page);
    QPointer<QWidget> over(context);
    // Without generation settings the ratio is empty and the body is told that the configuration
    // failed to load; without a selected style, its name is absent and its image address empty.
    StyleSettingsSheetConfig config{
        .ratio = settings ? settings->videoRatio : QString(),
        .styleName = state.selectedStyle ? std::optional<QString>(state.selectedStyle->name) : std::nullopt,
        .styleImageUrl = state.selectedStyle ? state.selectedStyle->imageUrl : QString(),
        .configLoadFailed = !settings.has_value(),
        .onRetry = {},
        .onRatio =
            [video = choices.video, settings](const QString& ratio) {
                // A video selection is sent whole, so the model, duration and resolution are
                // repeated from the settings captured on opening and only the ratio changes.
                // Without settings there is nothing to repeat and the choice is ignored.
                if (!video || !settings) return;
                video({.videoModelId = settings->videoModelId,
                       .videoDuration = settings->videoDuration,
                       .videoRatio = ratio,
                       .videoResolution = settings->videoResolution});
            },
        .onOpenStylePicker =
            [openPicker, over] {
                // The picker opens over the widget that launched the sheet, not over the sheet,
                // and only while that widget still exists.
                if (over && openPicker) openPicker(over);
            },
        .onCreateStyle =
            [ref, page, over] {
                // The page is locked again at the click, since it may have been closed or disposed
                // after the sheet opened.
                const auto owner = page.lock();
                if (over && owner && !owner->isDisposed()) showWorkbenchCustomStyleDialog(over, ref, owner);
            },
        .onSave = closeSheet};
    column->addWidget(new StyleSettingsSheet(std::move(config), sheet), 1);
    // Pushed last, so the sheet is complete by the time the route shows it.
    AppDialogRoute::push(context, sheet);
    return sheet;
}

}  // namespace corvane
