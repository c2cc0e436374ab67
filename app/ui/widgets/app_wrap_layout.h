#pragma once

#include <QLayout>
#include <QList>

namespace corvane {

// Lays its items out in runs, left to right, starting a new run when the width is used up; each
// run is aligned to the start, the centre or the end. Dialog action bars and sentences made of
// text and link buttons use it.
class AppWrapLayout : public QLayout {
public:
    explicit AppWrapLayout(QWidget* parent = nullptr, int spacing = 8, int runSpacing = 8);
    ~AppWrapLayout() override;

    void setRunAlignment(Qt::Alignment alignment);  // Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight
    void setSpacing(int spacing) override;
    int spacing() const override { return m_spacing; }
    void setRunSpacing(int spacing);
    int runSpacing() const { return m_runSpacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
    int m_runSpacing;
    Qt::Alignment m_runAlignment = Qt::AlignLeft;
};

}  // namespace corvane
