/*
 * Types into the real editors of the text field widgets and checks that the field, its editor and
 * its controller agree on the text. Other tests read the colours, border, halo, helper, error and
 * counter that follow from the configuration, focus and window width, some of them from rendered
 * pixels. The fixture's add() shows a widget without focus, and focus() activates the window
 * first, so a test can compare both states. Edits made by typing send changed, while text set
 * through the controller does not.
 */
#include "app/ui/widgets/app_input.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/ui/widgets/app_text_field.h"
#include "app/ui/widgets/desktop_style_scope.h"
#include "tests/ui/shell_test_support.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

class AppTextFieldTest : public ::testing::Test {
protected:
    // A template so that callers get their own type back, be it an input, a text area or a style
    // scope. The widget passes to the window's tree; a test may still delete it earlier, as Qt
    // then removes it from its parent and layout.
    template <typename Field>
    Field* add(Field* field) {
        m_layout->addWidget(field);
        field->show();
        m_window.show();
        EXPECT_TRUE(corvane::testing::waitUntilExposed(&m_window));
        m_layout->activate();
        dropInitialFocus();
        return field;
    }

    void focus(AppTextField* field) {
        m_window.activateWindow();
        EXPECT_TRUE(corvane::testing::waitUntilActive(&m_window));
        // The mouse reason matters: a QLineEdit selects all its text on tab focus, and typing
        // would then replace the text instead of adding to it.
        field->editor()->setFocus(Qt::MouseFocusReason);
    }

    ScopedReducedMotion m_motion;
    TestWindow m_window{480, 400};
    QVBoxLayout* m_layout = new QVBoxLayout(&m_window);
};

}  // namespace

TEST_F(AppTextFieldTest, MaxLengthLimitsTypedTextAndAnEmptyCounterTextHidesTheCounter) {
    // An empty counterText that is set differs from one left out: the first hides the counter, the
    // second gives the "length/max" form checked below.
    auto* hidden = add(new AppInput({.maxLength = 160, .counterText = QString()}));
    auto* counted = add(new AppInput({.maxLength = 5}));
    QSignalSpy changed(hidden, &AppTextField::changed);
    typeText(hidden->editor(), QString(170, QChar(u'剧')));
    // 170 characters are typed and the last 10 refused, so 160 remain and changed fires 160 times.
    EXPECT_EQ(hidden->text(), QString(160, QChar(u'剧')));
    EXPECT_EQ(hidden->lineEdit()->text(), hidden->text());
    EXPECT_EQ(changed.count(), 160);  // the refused keys change nothing
    EXPECT_TRUE(hidden->shownCounter().isEmpty());

    typeText(counted->editor(), QStringLiteral("abc"));
    EXPECT_EQ(counted->shownCounter(), QStringLiteral("3/5"));
    // Starts from "abc": d and e fit, f and g are over the limit of 5 and are dropped.
    typeText(counted->editor(), QStringLiteral("defg"));
    EXPECT_EQ(counted->text(), QStringLiteral("abcde"));
    EXPECT_EQ(counted->shownCounter(), QStringLiteral("5/5"));
}

TEST_F(AppTextFieldTest, FormattersRewriteEachEditAndChangedCarriesTheResult) {
    // A formatter receives the whole text after an edit, not just the new character, and returns
    // the text to keep.
    const AppInputFormatter digitsOnly = [](const QString& text) {
        QString out;
        for (QChar c : text) {
            if (c.isDigit()) out += c;
        }
        return out;
    };
    auto* phone = add(new AppInput({.keyboardType = AppKeyboardType::phone, .inputFormatters = {digitsOnly}, .maxLength = 11}));
    QSignalSpy changed(phone, &AppTextField::changed);
    typeText(phone->editor(), QStringLiteral("1a3b8"));
    EXPECT_EQ(phone->text(), QStringLiteral("138"));
    // Of the five keys, 1, 3 and 8 change the text to "1", "13" and "138". The letters are
    // filtered out again, leaving the text as it was, so they send no signal.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.last().at(0).toString(), QStringLiteral("138"));
    // Text set by the program is not an edit.
    phone->controller()->setText(QStringLiteral("13900000000"));
    EXPECT_EQ(phone->lineEdit()->text(), QStringLiteral("13900000000"));
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(AppTextFieldTest, ReadOnlyAndDisabledFieldsMuteTheirText) {
    const auto& theme = appTheme();
    struct Case {
        const char* name;
        bool readOnly;
        bool enabled;
        QColor fill;
        QColor text;
        AppBorderSide border;
    };
    // Both states mute the text but differ otherwise: read-only changes the fill and keeps the
    // enabled border, disabled keeps the fill and changes the border.
    const Case cases[] = {
        {"editable", false, true, theme.input.fill, theme.text.body.color, theme.input.enabledBorder},
        {"read-only", true, true, theme.scheme.surfaceContainer, theme.status.mutedText(), theme.input.enabledBorder},
        {"disabled", false, false, theme.input.fill, theme.status.mutedText(), theme.input.disabledBorder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* field = add(new AppTextField({.initialText = QStringLiteral("内容"), .readOnly = c.readOnly}));
        field->setEnabled(c.enabled);
        EXPECT_EQ(field->fillColor(), c.fill);
        EXPECT_EQ(field->textColor(), c.text);
        EXPECT_EQ(field->borderSide(), c.border);
        EXPECT_EQ(field->lineEdit()->palette().color(QPalette::Text), c.text);
        EXPECT_EQ(field->lineEdit()->isReadOnly(), c.readOnly);
        // Four pixels in is past the border, and mid-height stays away from the corners, so the
        // sample hits plain fill.
        const QPoint inside(4, field->box()->height() / 2);
        EXPECT_TRUE(near(pixelAt(field->box(), inside), c.fill)) << pixelAt(field->box(), inside).name().toStdString();
    }
}

TEST_F(AppTextFieldTest, FocusAndErrorPickTheBorder) {
    const auto& input = appTheme().input;
    auto* field = add(new AppInput({.hint = QStringLiteral("请输入")}));
    EXPECT_EQ(field->borderSide(), input.enabledBorder);
    focus(field);
    EXPECT_TRUE(field->hasFieldFocus());
    EXPECT_EQ(field->borderSide(), input.focusedBorder);
    field->setErrorText(QStringLiteral("请检查填写内容后重试"));
    // The field still has focus here, so the error border takes precedence over the focused one.
    EXPECT_EQ(field->borderSide(), input.errorBorder);
}

TEST_F(AppTextFieldTest, CaretIsDrawnInTheAccent) {
    auto* field = add(new AppInput({.hint = QStringLiteral("请输入")}));
    // Counts the editor's pixels that lie close to the accent colour. grab() renders just the
    // editor and its children, so the border of the box around it can't add to the count.
    auto accentPixels = [&] {
        QWidget* editor = field->editor();
        const QImage image = editor->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) count += near(image.pixelColor(x, y), appTheme().status.accent(), 6);
        }
        return count;
    };
    // The hint is visible at this point, so zero also shows that it isn't painted in the accent;
    // the pixels found after focusing come from the caret.
    EXPECT_EQ(accentPixels(), 0);
    focus(field);
    EXPECT_GT(accentPixels(), 8);
}

TEST_F(AppTextFieldTest, FocusHaloOnlyFromNineHundredPixels) {
    struct Case {
        int width;
        bool halo;
    };
    for (const auto& c : {Case{1000, true}, Case{800, false}}) {
        SCOPED_TRACE(c.width);
        // Resized before the field is added, so the field meets its final window width from the
        // start.
        m_window.resize(c.width, 400);
        auto* field = add(new AppInput({.hint = QStringLiteral("请输入")}));
        EXPECT_FALSE(field->showsFocusHalo());
        focus(field);
        EXPECT_EQ(field->showsFocusHalo(), c.halo);
        // The halo is drawn by an effect on the box, outside it: gold just above the border.
        const bool effect = field->box()->graphicsEffect() != nullptr;
        EXPECT_EQ(effect, c.halo);
        field->clearFocus();
        EXPECT_FALSE(field->showsFocusHalo());
        // Without the halo the box paints directly again, once the focus change has been handled.
        EXPECT_TRUE(waitUntil([&] { return field->box()->graphicsEffect() == nullptr; }));
        // Removed so that the next case starts with a new, unfocused field alone in the layout.
        delete field;
    }
    // Widening the window while focused brings the halo.
    m_window.resize(800, 400);
    auto* field = add(new AppInput(AppInputConfig{}));
    focus(field);
    EXPECT_FALSE(field->showsFocusHalo());
    m_window.resize(1000, 400);
    // The focus hasn't changed since the last check, so the field must react to the window's width
    // as well as to focus changes.
    EXPECT_TRUE(field->showsFocusHalo());
}

TEST_F(AppTextFieldTest, TextAreaShowsThreeToSixLinesUnlessItExpands) {
    auto* area = add(new AppTextArea({.hint = QStringLiteral("输入剧情")}));
    ASSERT_NE(area->plainTextEdit(), nullptr);
    const int lineSpacing = QFontMetrics(area->plainTextEdit()->font()).lineSpacing();
    // Despite the name, this is the height of an empty area, which already has room for three
    // lines.
    const int oneLine = area->plainTextEdit()->height();
    area->controller()->setText(QStringLiteral("一\n二\n三\n四"));
    const int fourLines = area->plainTextEdit()->height();
    // Four lines are one more than the minimum of three, so the editor grows by one line spacing.
    EXPECT_EQ(fourLines - oneLine, lineSpacing);
    area->controller()->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
    // Ten lines are capped at six, which is three more than the minimum.
    EXPECT_EQ(area->plainTextEdit()->height() - oneLine, 3 * lineSpacing);

    auto* expanding = add(new AppTextArea({.expands = true}));
    // Expanding clears both line limits, so the layout alone decides the height. In the taller
    // window the editor then passes the six-line cap that held above.
    EXPECT_EQ(expanding->config().minLines, std::nullopt);
    EXPECT_EQ(expanding->config().maxLines, std::nullopt);
    EXPECT_EQ(expanding->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    m_window.resize(480, 700);
    m_layout->activate();
    EXPECT_GT(expanding->plainTextEdit()->height(), 6 * lineSpacing);
}

TEST_F(AppTextFieldTest, OwnControllerGivesWayToTheCallersAndComesBackWithItsText) {
    auto* field = add(new AppTextField({.initialText = QStringLiteral("草稿")}));
    // A QPointer turns null when its object is destroyed, so the test can see the field dispose of
    // its own controller without touching freed memory.
    QPointer<AppTextController> own = field->controller();
    ASSERT_TRUE(own);
    EXPECT_EQ(field->text(), QStringLiteral("草稿"));

    auto caller = std::make_unique<AppTextController>(QStringLiteral("来自页面"));
    field->setConfig({.controller = caller.get()});
    EXPECT_TRUE(own.isNull());  // its own controller is disposed
    EXPECT_EQ(field->controller(), caller.get());
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("来自页面"));
    typeText(field->editor(), QStringLiteral("！"));
    // Typing now writes to the caller's controller, and the new character lands after the existing
    // text.
    EXPECT_EQ(caller->text(), QStringLiteral("来自页面！"));

    // An empty config names no controller, so the field makes a new one and fills it with the text
    // it showed last.
    field->setConfig({});
    QPointer<AppTextController> second = field->controller();
    ASSERT_TRUE(second);
    EXPECT_NE(second.data(), caller.get());
    EXPECT_EQ(second->text(), QStringLiteral("来自页面！"));
    // The caller's controller lives on and is no longer followed.
    caller->setText(QStringLiteral("改动"));
    EXPECT_EQ(field->text(), QStringLiteral("来自页面！"));

    // A caller's controller that is deleted first leaves the field with its text.
    auto shortLived = std::make_unique<AppTextController>(QStringLiteral("临时"));
    field->setConfig({.controller = shortLived.get()});
    shortLived.reset();
    // The field must replace the deleted controller itself; no setConfig() call comes between the
    // reset and this check.
    ASSERT_NE(field->controller(), nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("临时"));
}

TEST_F(AppTextFieldTest, ValidatorMessageShowsAsTheErrorAndReplacesTheHelper) {
    // Returns a message for invalid text and nullopt for valid text. Because of trimmed(), a name
    // of spaces alone counts as empty.
    const AppTextValidator validator = [](const QString& text) -> std::optional<QString> {
        if (text.trimmed().isEmpty()) return QStringLiteral("请输入真实姓名");
        return std::nullopt;
    };
    auto* name = add(new AppInput({.label = QStringLiteral("姓名"), .helperText = QStringLiteral("与证件一致"), .validator = validator}));
    EXPECT_EQ(name->shownHelper(), QStringLiteral("与证件一致"));
    EXPECT_FALSE(name->validate());
    EXPECT_EQ(name->shownError(), QStringLiteral("请输入真实姓名"));
    EXPECT_TRUE(name->shownHelper().isEmpty());
    EXPECT_EQ(name->borderSide(), appTheme().input.errorBorder);
    typeText(name->editor(), QStringLiteral("张三"));
    // The error is cleared by validating again, and the helper text returns once no error takes
    // its place.
    EXPECT_TRUE(name->validate());
    EXPECT_TRUE(name->shownError().isEmpty());
    EXPECT_EQ(name->shownHelper(), QStringLiteral("与证件一致"));
}

TEST_F(AppTextFieldTest, StandardLabelFloatsAndHidesTheHintUntilFocus) {
    auto* field = add(new AppInput({.label = QStringLiteral("手机号"), .hint = QStringLiteral("请输入手机号")}));
    EXPECT_TRUE(field->lineEdit()->placeholderText().isEmpty());  // the resting label sits there
    focus(field);
    // On focus the label floats up and leaves the editor's space to the hint.
    EXPECT_EQ(field->lineEdit()->placeholderText(), QStringLiteral("请输入手机号"));
}

TEST_F(AppTextFieldTest, DesktopStyleShowsLabelAboveAndHelperAndErrorBelow) {
    auto* field = new AppTextField({.label = QStringLiteral("标题"), .hint = QStringLiteral("输入标题"),
                                    .helperText = QStringLiteral("最多 20 字"), .errorText = QStringLiteral("标题不能为空"),
                                    .maxLength = 20});
    add(new DesktopStyleScope(field));
    EXPECT_TRUE(field->isDesktopStyle());
    EXPECT_EQ(field->lineEdit()->placeholderText(), QStringLiteral("输入标题"));
    // In this style helper and error show together, whereas the standard style hides the helper
    // during an error. The counter stays empty although maxLength is set.
    EXPECT_EQ(field->shownHelper(), QStringLiteral("最多 20 字"));
    EXPECT_EQ(field->shownError(), QStringLiteral("标题不能为空"));
    EXPECT_TRUE(field->shownCounter().isEmpty());
    EXPECT_EQ(field->box()->layout()->contentsMargins(), QMargins(10, 5, 6, 6));
    // Wide enough for the halo in the standard style, so its absence below is due to the desktop
    // style and not to the width.
    m_window.resize(1000, 400);
    focus(field);
    EXPECT_FALSE(field->showsFocusHalo());
}
