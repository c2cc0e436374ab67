/*
 * Renders a set of controls twice in one window, plain on the left and inside a DesktopStyleScope
 * on the right, and checks that the result is drawable. Each panel builder returns a widget
 * without a parent, which the layouts of the gallery then adopt, so the gallery ends up owning the
 * whole tree. The test shows the window, focuses one input, grabs the picture, looks for visible
 * widgets of empty size and then opens the menu of each interactive select field. The text
 * controllers belong to the test and have to outlive the gallery.
 */
#include "app/ui/widgets/app_badge.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dropdown.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_inline_notice.h"
#include "app/ui/widgets/app_input.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_search_field.h"
#include "app/ui/widgets/app_select_field.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/ui/widgets/desktop_style_scope.h"
#include "tests/ui/shell_test_support.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// The colour goes in through a copy of the palette, which takes effect only once it is set back.
// The label has no parent until the caller adds it to a layout.
QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(appTheme().text.label.font());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, appTheme().status.subtleText());
    label->setPalette(pal);
    return label;
}

// Lays out five rows, one per variant, and six columns: three sizes, then an icon, a disabled and
// a loading button, all three medium. That makes 30 buttons.
QWidget* buttonsPanel() {
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->setSpacing(10);
    const AppButtonVariant variants[] = {AppButtonVariant::primary, AppButtonVariant::secondary, AppButtonVariant::outline,
                                         AppButtonVariant::text, AppButtonVariant::danger};
    const AppButtonSize sizes[] = {AppButtonSize::small, AppButtonSize::medium, AppButtonSize::large};
    int row = 0;
    for (auto variant : variants) {
        int col = 0;
        // col leaves this loop at 3, so the icon, disabled and loading buttons land in columns 3,
        // 4 and 5 of the same row.
        for (auto size : sizes) grid->addWidget(new AppButton(QStringLiteral("生成剧本"), variant, size), row, col++);
        auto* icon = new AppButton(QStringLiteral("新建"), variant, AppButtonSize::medium);
        icon->setIcon(AppGlyph::add);
        grid->addWidget(icon, row, col++);
        auto* disabled = new AppButton(QStringLiteral("不可用"), variant, AppButtonSize::medium);
        disabled->setEnabled(false);
        grid->addWidget(disabled, row, col++);
        auto* loading = new AppButton(QStringLiteral("生成中"), variant, AppButtonSize::medium);
        loading->setLoading(true);
        grid->addWidget(loading, row, col++);
        ++row;
    }
    return panel;
}

// Badges and icon buttons share the top row; the notices are stacked below it, two of them in the
// default size and two compact.
QWidget* marksPanel() {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    auto* badges = new QHBoxLayout;
    const AppBadgeTone tones[] = {AppBadgeTone::neutral, AppBadgeTone::info, AppBadgeTone::success, AppBadgeTone::warning,
                                  AppBadgeTone::danger};
    const QString labels[] = {QStringLiteral("草稿"), QStringLiteral("制作中"), QStringLiteral("已完成"), QStringLiteral("待处理"),
                              QStringLiteral("失败")};
    // Labels and tones are paired by index and the bound is a literal 5, so an added tone needs
    // its label at the same place and both loops widened. Index 4, for example, pairs the danger
    // tone with the last label.
    for (int i = 0; i < 5; ++i) badges->addWidget(new AppBadge(labels[i], tones[i], AppBadgeSize::small));
    for (int i = 0; i < 5; ++i) badges->addWidget(new AppBadge(labels[i], tones[i], AppBadgeSize::medium));
    auto* icons = new QHBoxLayout;
    icons->addWidget(new AppIconButton(AppGlyph::search, QStringLiteral("搜索")));
    auto* compact = new AppIconButton(AppGlyph::close, QStringLiteral("关闭"));
    compact->setVariant(AppIconButtonVariant::compact);
    icons->addWidget(compact);
    auto* disabled = new AppIconButton(AppGlyph::add, QStringLiteral("添加"));
    disabled->setEnabled(false);
    icons->addWidget(disabled);
    badges->addLayout(icons);
    badges->addStretch();
    // Neither row layout has a widget behind it before this call. Adding the row to the panel's
    // column is what gives the badges and icon buttons the panel as their parent.
    column->addLayout(badges);
    auto* warning = new AppInlineNotice(QStringLiteral("剧本生成失败，请稍后重试"), AppInlineNoticeTone::warning);
    warning->setActionLabel(QStringLiteral("重试"));
    warning->setActionEnabled(true);
    column->addWidget(warning);
    column->addWidget(new AppInlineNotice(QStringLiteral("网络连接失败，请检查网络后重试"), AppInlineNoticeTone::danger,
                                          AppInlineNoticeSize::compact));
    column->addWidget(new AppInlineNotice(QStringLiteral("已保存到素材库"), AppInlineNoticeTone::success,
                                          AppInlineNoticeSize::compact));
    column->addWidget(new AppInlineNotice(QStringLiteral("正在同步项目"), AppInlineNoticeTone::info));
    return panel;
}

// The controller is only passed on to the phone field and stays the caller's. The other fields get
// their text from their own options, or have none.
QWidget* inputsPanel(AppTextController* filled) {
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->setSpacing(12);
    grid->addWidget(new AppInput({.label = QStringLiteral("姓名"), .hint = QStringLiteral("请输入真实姓名")}), 0, 0);
    // The limit of 11 is exactly the length of the number the test puts in the controller, so the
    // field is shown full.
    grid->addWidget(new AppInput({.controller = filled, .label = QStringLiteral("手机号"),
                                  .helperText = QStringLiteral("用于接收验证码"), .maxLength = 11}), 0, 1);
    grid->addWidget(new AppInput({.hint = QStringLiteral("身份证号"), .errorText = QStringLiteral("请检查填写内容后重试"),
                                  .size = AppInputSize::small}), 1, 0);
    auto* disabled = new AppInput({.hint = QStringLiteral("不可编辑"), .size = AppInputSize::large});
    disabled->setEnabled(false);
    grid->addWidget(disabled, 1, 1);
    grid->addWidget(new AppTextArea({.initialText = QStringLiteral("第一集：雨夜重逢。\n主角在车站遇见多年未见的旧友。"),
                                     .label = QStringLiteral("故事梗概"), .maxLength = 500}), 2, 0);
    grid->addWidget(new AppTextArea({.initialText = QStringLiteral("只读内容"), .readOnly = true, .minLines = 2}), 2, 1);
    grid->addWidget(new AppSearchField({.hint = QStringLiteral("搜索作品")}), 3, 0);
    auto* hero = new AppSearchField({.hint = QStringLiteral("搜索灵感"), .appearance = AppSearchFieldAppearance::hero});
    // No controller was passed in, so the text goes through the one the field itself provides.
    hero->controller()->setText(QStringLiteral("都市悬疑"));
    grid->addWidget(hero, 3, 1);
    return panel;
}

// Puts a filled select field, one without options, a dropdown with string values and a disabled
// dropdown with a number as its value side by side.
QWidget* choicesPanel() {
    auto* panel = new QWidget;
    auto* row = new QHBoxLayout(panel);
    auto* select = new AppSelectField;
    select->setLabel(QStringLiteral("选择图片模型"));
    select->setOptions({{1, QStringLiteral("通用图像模型")}, {2, QStringLiteral("写实人像模型")}});
    select->setValue(1);
    select->setLeadingIcon(AppGlyph::search);
    row->addWidget(select);
    // With neither options nor a value set, this shows the field's bare state under its label.
    auto* empty = new AppSelectField;
    empty->setLabel(QStringLiteral("选择文本模型"));
    row->addWidget(empty);
    auto* dropdown = new AppDropdown;
    dropdown->setSemanticLabel(QStringLiteral("画幅"));
    dropdown->setItems({{QStringLiteral("16:9"), QStringLiteral("16:9")}, {QStringLiteral("9:16"), QStringLiteral("9:16")}});
    dropdown->setValue(QStringLiteral("9:16"));
    row->addWidget(dropdown);
    auto* off = new AppDropdown;
    off->setItems({{1, QStringLiteral("720p")}});
    // The value has to be given in the type the item was declared with: a number here, a string in
    // the dropdown above.
    off->setValue(1);
    off->setEnabled(false);
    row->addWidget(off);
    row->addStretch();
    return panel;
}

// The caller takes ownership of the returned window. Its height of 10 is only a starting value,
// since the test calls adjustSize before showing it.
QWidget* buildGallery(AppTextController* filled, AppTextController* desktopFilled) {
    auto* gallery = new TestWindow(1240, 10);
    auto* columns = new QHBoxLayout(gallery);
    columns->setContentsMargins(20, 20, 20, 20);
    columns->setSpacing(28);
    // The standard column comes first and so sits on the left. All panels are built anew in each
    // pass, because a widget can have only one parent.
    for (bool desktop : {false, true}) {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(caption(desktop ? QStringLiteral("Desktop style") : QStringLiteral("Standard")));
        layout->addWidget(buttonsPanel());
        layout->addWidget(marksPanel());
        // Each column has its own controller, so the two phone fields share no text state.
        layout->addWidget(inputsPanel(desktop ? desktopFilled : filled));
        layout->addWidget(choicesPanel());
        layout->addStretch();
        // Both columns get the stretch factor 1, so neither style is favoured when the width is
        // divided.
        if (desktop) columns->addWidget(new DesktopStyleScope(column), 1);
        else columns->addWidget(column, 1);
    }
    return gallery;
}

}  // namespace

// Every control renders in both styles; set CORVANE_GALLERY_PNG to a path to keep the picture.
TEST(ControlsGallery, RendersEveryControlInBothStyles) {
    ScopedReducedMotion motion;
    // Both controllers are declared before the gallery. Locals are destroyed in reverse order, so
    // the fields go away before the controllers they point to.
    AppTextController filled(QStringLiteral("13800001234"));
    AppTextController desktopFilled(QStringLiteral("13800001234"));
    std::unique_ptr<QWidget> gallery(buildGallery(&filled, &desktopFilled));
    gallery->adjustSize();
    gallery->show();
    ASSERT_TRUE(corvane::testing::waitUntilExposed(gallery.get()));
    dropInitialFocus();
    // One focused field shows the halo and its floated label in the picture.
    auto inputs = gallery->findChildren<AppInput*>();
    ASSERT_FALSE(inputs.isEmpty());
    // A widget in an inactive window does not get the keyboard focus until that window is
    // activated, so activation is awaited before setFocus and the grab.
    gallery->activateWindow();
    ASSERT_TRUE(corvane::testing::waitUntilActive(gallery.get()));
    inputs.first()->editor()->setFocus();
    const QImage image = gallery->grab().toImage();
    ASSERT_FALSE(image.isNull());
    for (auto* w : gallery->findChildren<QWidget*>()) {
        // Hidden widgets may have no size yet, and a label without text may rightly be empty, so
        // both are left out. isEmpty is true when either side is zero or less: 40 by 0 fails too.
        if (w->isVisible() && !qobject_cast<QLabel*>(w)) {
            EXPECT_FALSE(w->size().isEmpty()) << w->metaObject()->className();
        }
    }
    // An unset variable gives an empty path, and then no picture is written; the checks run either
    // way.
    const QString path = QString::fromLocal8Bit(qgetenv("CORVANE_GALLERY_PNG"));
    if (!path.isEmpty()) image.save(path);

    // The menus open in windows of their own: the standard menu, the flyout and the dropdown's.
    QStringList menuNames{QStringLiteral("menu"), QStringLiteral("flyout")};
    const auto selects = gallery->findChildren<AppSelectField*>();
    for (auto* select : selects) {
        if (!select->isInteractive()) continue;
        // Calling tapped directly stands in for a click. The menu has to exist as soon as the call
        // returns, as no events are processed in between.
        select->trigger()->tapped();
        ASSERT_NE(select->menu(), nullptr);
        const QImage menu = select->menu()->grab().toImage();
        EXPECT_FALSE(menu.isNull());
        // The names are used up in turn: with the path g.png the first menu is saved as
        // g.png.menu.png and the second as g.png.flyout.png. Later menus are still opened and
        // grabbed but not saved, and the emptiness check keeps takeFirst off an empty list.
        if (!path.isEmpty() && !menuNames.isEmpty()) menu.save(path + QStringLiteral(".") + menuNames.takeFirst() + QStringLiteral(".png"));
        select->menu()->close();
    }
}
