#pragma once

#include "app/ui/app_theme.h"

#include <QString>
#include <QWidget>

namespace corvane {

// A text of at most maxLines lines that ends with an ellipsis when it is cut; as high as the
// lines it shows, so short texts take no more room than they need.
class AppElidedLabel : public QWidget {
    Q_OBJECT

public:
    AppElidedLabel(const QString& text, const AppTextStyle& style, int maxLines, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColor(const QColor& color);
    // Another weight or size changes the lines the text takes, so the layout is told.
    void setStyle(const AppTextStyle& style);
    const AppTextStyle& style() const { return m_style; }
    int maxLines() const { return m_maxLines; }
    // The lines the text takes at width, at most maxLines.
    int lineCountFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    AppTextStyle m_style;
    int m_maxLines;
};

}  // namespace corvane
