#pragma once

#include "platform/clock.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace corvane {

class StoryboardReferencePreview;

// One referenced asset as the reference panel lists it.
struct StoryboardReferenceEntry {
    QString id;
    QString name;
    QString imageUrl;
    QString fallbackImageUrl;
    QString secondLine;

    bool operator==(const StoryboardReferenceEntry&) const = default;
};

struct StoryboardReferenceHooks {
    std::function<void()> entered;
    std::function<void()> left;
};

// A referenced asset's thumbnail whose larger preview shows while the pointer rests on the tile
// or the preview (150 ms grace on the clock when it leaves) and stays while the tile is pinned by
// a click. The preview sits 10 px above the tile and carries the remove control.
class StoryboardReferenceTile : public QWidget {
    Q_OBJECT

public:
    StoryboardReferenceTile(StoryboardReferenceEntry entry, QSize size, platform::Clock& clock,
                            StoryboardReferenceHooks hooks, std::function<void()> remove, QWidget* parent = nullptr);
    ~StoryboardReferenceTile() override;

    bool isPinned() const { return m_pinned; }
    bool isPreviewShown() const;
    QWidget* preview() const;

    QSize sizeHint() const override { return m_size; }

    // The pointer over the tile or its preview, and off them.
    void pointerEntered();
    void pointerLeft();
    void removeReference();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showPreview();
    void hidePreview();
    void placePreview();

    StoryboardReferenceEntry m_entry;
    QSize m_size;
    platform::Clock& m_clock;
    StoryboardReferenceHooks m_hooks;
    std::function<void()> m_remove;
    bool m_pinned = false;
    platform::ClockTimer m_hideTimer;
    QPointer<StoryboardReferencePreview> m_preview;
};

}  // namespace corvane
