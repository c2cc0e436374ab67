#pragma once

#include "app/ui/app_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QString>

class QPainter;
class QRectF;
class QWidget;

// Small pieces the storyboard step's screens share.

namespace corvane {

inline const QColor kStoryboardAccent{201, 165, 106};   // #C9A56A
inline const QColor kStoryboardBorder{60, 55, 46};      // #3C372E
inline const QColor kStoryboardMuted{185, 177, 163};    // #B9B1A3
inline const QColor kStoryboardBox{33, 31, 27};         // #211F1B
inline const QColor kStoryboardMainText{244, 240, 230};  // #F4F0E6
inline const QColor kStoryboardCardFill{23, 21, 18};     // #171512, behind a card's texts

// A label in the app's font at size and weight, in colour, on one line unless told otherwise.
QLabel* storyboardLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent,
                        bool wrap = false);

// A rounded box filled with fill (none when transparent) inside a border of width in border.
void paintStoryboardBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
                        qreal width = 1);

// Three dots in a row, the "more" mark of the cards.
QIcon storyboardMoreIcon();

class AppSpinner;

// The gold "生视频" of a card and of the shot prompt's generate bar: a play mark before the
// label, or a progress ring while its submission is being made; dimmed to 0.52 when disabled.
class StoryboardGenerateVideoButton final : public QAbstractButton {
public:
    explicit StoryboardGenerateVideoButton(QWidget* parent = nullptr);

    void setSubmitting(bool submitting);
    bool isSubmitting() const { return m_submitting; }
    // The ring shown while submitting, else null.
    AppSpinner* ring() const { return m_submitting ? m_ring : nullptr; }
    QSize sizeHint() const override { return {72, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF markRect() const;

    bool m_submitting = false;
    AppSpinner* m_ring;
};

}  // namespace corvane
