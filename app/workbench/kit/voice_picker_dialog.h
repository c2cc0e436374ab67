#pragma once

#include "app/ui/media/video_player_factory.h"
#include "app/workbench/core/workbench_voice_option.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QGridLayout;
class QVariantAnimation;

namespace corvane {

class AppPressable;
class VoiceSamplePlayer;
class WorkbenchAssetImage;
class WorkbenchPickerDialogActions;

// The avatar that plays its voice's sample: a tap starts the sample or stops the one playing;
// while it plays a gold ring pulses behind the avatar and an equaliser covers it.
class VoiceSampleButton : public QAbstractButton {
    Q_OBJECT

public:
    VoiceSampleButton(const VoiceOption& option, QWidget* parent = nullptr);

    void setPlaying(bool playing, qreal pulse);
    bool isPlaying() const { return m_playing; }
    QSize sizeHint() const override { return {52, 52}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WorkbenchAssetImage* m_avatar;
    bool m_playing = false;
    qreal m_pulse = 0;
};

// One voice: its sample button, name and description; selected with a gold border.
class VoicePickerOptionTile : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 76;

    VoicePickerOptionTile(const VoiceOption& option, QWidget* parent = nullptr);

    const VoiceOption& option() const { return m_option; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    AppPressable* pressable() const { return m_pressable; }
    VoiceSampleButton* sampleButton() const { return m_sample; }

signals:
    void chosen();
    void sampleTapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    VoiceOption m_option;
    bool m_selected = false;
    AppPressable* m_pressable;
    VoiceSampleButton* m_sample;
};

// "音色选择": the voice options in 3 columns from 600 px, else 1, each with its sample; "确定"
// confirms the selected voice (the first until another is tapped). The sample stops on close.
class VoicePickerBody : public QWidget {
    Q_OBJECT

public:
    static inline const QString kEmptyText = QStringLiteral("暂无可用音色");

    VoicePickerBody(std::vector<VoiceOption> options, std::optional<QString> selectedId, VideoPlayerFactory players,
                    QWidget* parent = nullptr);
    ~VoicePickerBody() override;

    const std::optional<VoiceOption>& selected() const { return m_selected; }
    VoiceSamplePlayer& samplePlayer() const { return *m_player; }
    bool isPulsing() const;
    int columns() const { return m_columns; }
    WorkbenchPickerDialogActions* actions() const { return m_actions; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void select(const VoiceOption& option);
    void onSample();
    void placeTiles();

    std::vector<VoiceOption> m_options;
    std::optional<VoiceOption> m_selected;
    std::unique_ptr<VoiceSamplePlayer> m_player;
    QVariantAnimation* m_pulse;
    std::vector<VoicePickerOptionTile*> m_tiles;
    QGridLayout* m_grid = nullptr;
    int m_columns = 0;
    WorkbenchPickerDialogActions* m_actions;
};

// Opens the picker over context's window behind a black barrier at 0.64; the confirmed voice,
// none when it was closed without one.
QCoro::Task<std::optional<VoiceOption>> showVoicePicker(QWidget* context, std::vector<VoiceOption> options,
                                                        VideoPlayerFactory players = VideoPlayerFactory(),
                                                        std::optional<QString> selectedId = std::nullopt);

}  // namespace corvane
