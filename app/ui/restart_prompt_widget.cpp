/*
 * Builds the prompt shown in place of a screen that could not be built. buildRestartPromptWidget
 * ignores the failure it is given and returns a RestartPromptWidget, whose constructor stacks
 * icon, title and message in a centred column. The surface is painted in paintEvent, beneath the
 * child widgets.
 */
#include "app/ui/restart_prompt_widget.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The title is not on the app's dark surface, so it takes a dark text colour of its own.
constexpr QRgb kTitleColor = 0xFF212121;

// Sized and coloured by RestartPromptWidget's constants, and repainted as a vector glyph filling
// its 48 by 48 rectangle.
class ErrorIcon : public QWidget {
public:
    explicit ErrorIcon(QWidget* parent) : QWidget(parent) {
        setObjectName(QString::fromLatin1(RestartPromptWidget::kIconObjectName));
        setFixedSize(RestartPromptWidget::kIconSize, RestartPromptWidget::kIconSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintGlyph(painter, AppGlyph::errorOutline, rect(), QColor::fromRgb(RestartPromptWidget::kIconColor));
    }
};

QLabel* label(const QString& text, const char* objectName, int size, int weight, QRgb color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Only the font of this style is used, so its colour stays empty; the text colour goes through
    // the palette's WindowText role, which QLabel draws with.
    QFont font = AppTextStyle{.size = size, .weight = weight, .lineHeight = 1.3, .color = {}}.font();
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgb(color));
    label->setPalette(pal);
    return label;
}

}  // namespace

RestartPromptWidget::RestartPromptWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kObjectName));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(0);
    // This stretch and the equal one at the end share the spare height, which keeps the column
    // vertically centred.
    outer->addStretch(1);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(new ErrorIcon(this), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(label(QStringLiteral("Something went wrong"), kTitleObjectName, 18, 600, kTitleColor, this));
    column->addSpacing(8);
    column->addWidget(label(QStringLiteral("Please restart the app"), kMessageObjectName, 14, 400, kMessageColor, this));
    outer->addLayout(column);
    outer->addStretch(1);
}

void RestartPromptWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(kSurfaceColor));
}

// The widget has no parent, so whoever receives it must give it one or delete it.
QWidget* buildRestartPromptWidget(const platform::WidgetBuildFailure&) { return new RestartPromptWidget; }

}  // namespace corvane
