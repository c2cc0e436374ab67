#pragma once

#include "platform/provider_scope.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace corvane {

class AppTween;

// "开始创作" / "上传剧本": a 56-high outlined gold button with the add-circle glyph before its
// label, tinted gold while hovered.
class HomeStartButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 56;
    static constexpr int kWideWidth = 220;

    HomeStartButton(const QString& label, QWidget* parent = nullptr);
    qreal hoverAmount() const;

    QSize sizeHint() const override { return {kWideWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    AppTween* m_hover;
};

// The two start buttons under the carousel's stage. Compact (the carousel's mobile flag, or its
// own width below 600 without one): a row of two halves 12 apart. Otherwise each 220 wide,
// centred, 28 apart, wrapping with 14 between runs.
class HomeStartActions : public QWidget {
    Q_OBJECT

public:
    static constexpr char kStartCreationKey[] = "home-start-creation";
    static constexpr char kUploadScriptKey[] = "home-upload-script";

    explicit HomeStartActions(QWidget* parent = nullptr);

    void setCompact(std::optional<bool> compact);
    bool isCompact() const;
    HomeStartButton* startCreationButton() const { return m_start; }
    HomeStartButton* uploadScriptButton() const { return m_upload; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void startCreationRequested();
    void uploadScriptRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool compactAt(int width) const;
    void place();

    std::optional<bool> m_compact;
    HomeStartButton* m_start;
    HomeStartButton* m_upload;
};

// "开始创作": for a signed-in user (the login first otherwise), starts a new creation draft and
// opens the workbench with it; failures are toasts. Nothing happens once page is gone.
QCoro::Task<void> startCreationFromHome(QWidget* page, platform::ProviderRef ref);

}  // namespace corvane
