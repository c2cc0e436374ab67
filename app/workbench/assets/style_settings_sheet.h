#pragma once

#include <QString>
#include <QWidget>

class QLabel;

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

class AppButton;

struct StyleRatioOption {
    QString value;
    QString label;
};

// The six picture ratios, in the order the sheet shows them.
const std::vector<StyleRatioOption>& styleRatioOptions();
// The proportions of a ratio's small frame (width, height); 1:1 for an unknown ratio.
std::pair<int, int> styleRatioProportions(const QString& ratio);

struct StyleSettingsSheetConfig {
    QString ratio;
    std::optional<QString> styleName;  // none: "选择画面风格"
    QString styleImageUrl;
    bool configLoadFailed = false;
    std::function<void()> onRetry;
    std::function<void(const QString& ratio)> onRatio;
    std::function<void()> onOpenStylePicker;
    std::function<void()> onCreateStyle;
    std::function<void()> onSave;
};

// The picture ratio and style of the project ("storyboard-mobile-settings-…"), the body of the narrow
// storyboard step's settings sheet: its ratio tiles take effect when tapped, "保存设置" closes.
class StyleSettingsSheet : public QWidget {
    Q_OBJECT

public:
    explicit StyleSettingsSheet(StyleSettingsSheetConfig config, QWidget* parent = nullptr);

    const QString& ratio() const { return m_config.ratio; }
    void setRatio(const QString& ratio);

private:
    void markRatios();

    StyleSettingsSheetConfig m_config;
    QLabel* m_currentRatio = nullptr;
};

}  // namespace corvane
